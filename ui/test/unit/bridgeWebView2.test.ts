import { describe, expect, it } from "vitest";

import { webView2Transport, type WebView2Channel, type WebView2MessageEvent } from "../../src/bridgeWebView2";

function standIn() {
  const posted: Array<{ id: number; command: string; args: Record<string, unknown> }> = [];
  let listener: ((event: WebView2MessageEvent) => void) | undefined;
  const channel: WebView2Channel = {
    postMessage: (message) => posted.push(message as (typeof posted)[number]),
    addEventListener: (_type, added) => {
      listener = added;
    },
  };
  const events: Array<[string, unknown]> = [];
  const transport = webView2Transport(channel, (name, payload) => events.push([name, payload]));
  return { posted, events, transport, send: (data: unknown) => listener!({ data }) };
}

describe("the WebView2 channel", () => {
  it("pairs answers with their calls by id, in whatever order they come", async () => {
    const { posted, transport, send } = standIn();
    const first = transport.invoke("get_state", {});
    const second = transport.invoke("save_settings", { settings: { x: 1 } });
    expect(posted).toEqual([
      { id: 1, command: "get_state", args: {} },
      { id: 2, command: "save_settings", args: { settings: { x: 1 } } },
    ]);
    send({ id: 2, ok: false, error: "Choose a supported language code." });
    send({ id: 1, ok: true, value: { phase: "idle" } });
    await expect(first).resolves.toEqual({ phase: "idle" });
    await expect(second).rejects.toBe("Choose a supported language code.");
  });

  it("answers null for a command without a value and a sentence for an unreadable refusal", async () => {
    const { transport, send } = standIn();
    const nothing = transport.invoke("hide_overlay", {});
    const unreadable = transport.invoke("refresh_quota", {});
    send({ id: 1, ok: true });
    send({ id: 2, ok: false, error: 42 });
    await expect(nothing).resolves.toBeNull();
    await expect(unreadable).rejects.toBe("Voxlet sent an answer the page could not read.");
  });

  it("delivers events and ignores stray answers and foreign messages", async () => {
    const { events, transport, send } = standIn();
    const call = transport.invoke("get_state", {});
    for (const stray of [null, "text", [1], { id: 99, ok: true }, { id: "1", ok: true }, {}]) {
      send(stray);
    }
    send({ event: "open-settings", payload: null });
    send({ id: 1, ok: true, value: 1 });
    send({ id: 1, ok: true, value: 2 }); // a second answer to the same call changes nothing
    await expect(call).resolves.toBe(1);
    expect(events).toEqual([["open-settings", null]]);
  });

  it("rejects a call the channel could not send", async () => {
    const channel: WebView2Channel = {
      postMessage: () => {
        throw "The window is closing.";
      },
      addEventListener: () => undefined,
    };
    await expect(webView2Transport(channel, () => undefined).invoke("get_state", {})).rejects.toBe(
      "The window is closing.",
    );
  });
});
