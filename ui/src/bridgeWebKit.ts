// The Linux shell's channel: WebKitGTK's script message handler "voxlet" answers each call with a
// promise of its own; events come in through window.__voxletEvent.

import type { Transport } from "./bridgeTransport";

export interface WebKitHandler {
  postMessage(message: { command: string; args: Record<string, unknown> }): Promise<unknown>;
}

export function webKitTransport(handler: WebKitHandler): Transport {
  return { invoke: (command, args) => handler.postMessage({ command, args }) };
}
