// The one way the page talks to the core: `invoke` calls a command, `listen` follows an event.
// The same page runs in both desktop shells, and the channel is chosen when it loads: WebKitGTK's
// script message handler on Linux, WebView2's web messages on Windows. In a plain browser
// (preview mode) a small simulation answers instead, so the page can be worked on without the
// program.

import type { Transport } from "./bridgeTransport";
import { webKitTransport, type WebKitHandler } from "./bridgeWebKit";
import { webView2Transport, type WebView2Channel } from "./bridgeWebView2";
import type { CommandName } from "./commands";
import type { EventName } from "./events";
import { createPreview } from "./preview";

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { voxlet?: WebKitHandler } };
    chrome?: { webview?: WebView2Channel };
    // Called by the shell with each event the core sends.
    __voxletEvent?: (name: string, payload: unknown) => void;
    // In preview mode only: the simulated core, for driving it from the developer tools or a test.
    __voxletPreview?: { invoke(command: string, args?: Record<string, unknown>): Promise<unknown> };
  }
}

const handlers = new Map<string, Set<EventHandler>>();

function deliver(name: string, payload: unknown): void {
  for (const handler of handlers.get(name) ?? []) {
    try {
      handler(payload);
    } catch (error) {
      console.error(`The handler of ${name} failed`, error);
    }
  }
}

window.__voxletEvent = deliver;

function nativeTransport(): Transport | null {
  const webkit = window.webkit?.messageHandlers?.voxlet;
  if (webkit) {
    return webKitTransport(webkit);
  }
  const webview = window.chrome?.webview;
  if (webview) {
    return webView2Transport(webview, deliver);
  }
  return null;
}

const native = nativeTransport();
const preview = native ? null : createPreview(deliver);
if (preview) {
  window.__voxletPreview = { invoke: (command, args = {}) => preview.invoke(command, args) };
}

/** True when the page runs in a plain browser with the simulated core. */
export const inPreview = preview !== null;

function sentenceOf(reason: unknown): string {
  if (reason instanceof Error) {
    return reason.message;
  }
  return typeof reason === "string" ? reason : String(reason);
}

/**
 * Runs a command of the core. Resolves with its JSON answer; rejects with the core's sentence
 * (a string) unchanged.
 */
export async function invoke<T = unknown>(
  command: CommandName,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    if (native) {
      return (await native.invoke(command, args)) as T;
    }
    return (await preview!.invoke(command, args)) as T;
  } catch (reason) {
    throw sentenceOf(reason);
  }
}

/** Follows an event until the returned function is called. */
export function listen(name: EventName, handler: EventHandler): Unlisten {
  let set = handlers.get(name);
  if (!set) {
    set = new Set();
    handlers.set(name, set);
  }
  set.add(handler);
  return () => {
    handlers.get(name)?.delete(handler);
  };
}
