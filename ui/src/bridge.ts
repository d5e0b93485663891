// The one way the page talks to the core: `invoke` calls a command, `listen` follows an event.
// Inside the desktop program both go through the shell's script message handler and its event
// entry point; in a plain browser (preview mode) a small simulation answers instead, so the page
// can be worked on without the program.

import type { CommandName } from "./commands";
import type { EventName } from "./events";
import { createPreview } from "./preview";

export type EventHandler = (payload: unknown) => void;
export type Unlisten = () => void;

interface NativeHandler {
  postMessage(message: { command: string; args: Record<string, unknown> }): Promise<unknown>;
}

declare global {
  interface Window {
    webkit?: { messageHandlers?: { voxlet?: NativeHandler } };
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

const native = window.webkit?.messageHandlers?.voxlet;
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
      return (await native.postMessage({ command, args })) as T;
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
