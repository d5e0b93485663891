// The Windows shell's channel: WebView2's web messages, which carry no reply of their own. Each
// call goes out as {id, command, args}; the shell answers {id, ok, value} or {id, ok: false,
// error} and sends every event as {event, payload}.

import type { Deliver, Transport } from "./bridgeTransport";

export interface WebView2MessageEvent {
  data: unknown;
}

/** The part of window.chrome.webview the page uses. */
export interface WebView2Channel {
  postMessage(message: unknown): void;
  addEventListener(type: "message", listener: (event: WebView2MessageEvent) => void): void;
}

const MALFORMED_ANSWER = "Voxlet sent an answer the page could not read.";

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function webView2Transport(channel: WebView2Channel, deliver: Deliver): Transport {
  let nextId = 1;
  const waiting = new Map<number, { resolve(value: unknown): void; reject(reason: string): void }>();

  channel.addEventListener("message", ({ data }) => {
    if (!isRecord(data)) {
      return;
    }
    if (typeof data.event === "string") {
      deliver(data.event, data.payload);
      return;
    }
    if (typeof data.id !== "number") {
      return;
    }
    const call = waiting.get(data.id);
    if (!call) {
      return; // an answer to no call of this page, or a second answer to one
    }
    waiting.delete(data.id);
    if (data.ok === true) {
      call.resolve(data.value ?? null);
    } else {
      call.reject(typeof data.error === "string" ? data.error : MALFORMED_ANSWER);
    }
  });

  return {
    invoke(command, args) {
      const id = nextId++;
      return new Promise((resolve, reject) => {
        waiting.set(id, { resolve, reject });
        try {
          channel.postMessage({ id, command, args });
        } catch (reason) {
          waiting.delete(id);
          reject(reason);
        }
      });
    },
  };
}
