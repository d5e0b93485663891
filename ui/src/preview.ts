// A stand-in core for preview mode (the page opened in a plain browser): answers the commands the
// page frame uses and walks a dictation through its phases so the views can be looked at.

import { EVENTS } from "./events";
import type { DictationSnapshot, StateView } from "./types";

type Emit = (name: string, payload: unknown) => void;

export interface Preview {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

export function createPreview(emit: Emit): Preview {
  const state: StateView = {
    settings: { ui_language: "en", output: "insert", shortcut: "Ctrl+Shift+Space" },
    platform: "linux",
    wayland: false,
    version: "0.1.3",
    permissions: { microphone: "unknown" },
    release_channel: "preview",
    account: { connected: false, connecting: false, quota: null, error: null },
    dictation: { phase: "idle" },
    shortcut: { available: true, description: "Ctrl+Shift+Space" },
    last: null,
    pending: null,
  };
  let timers: number[] = [];

  const publish = (snapshot: DictationSnapshot) => {
    state.dictation = snapshot;
    if (snapshot.phase === "success") {
      state.last = snapshot;
    }
    emit(EVENTS.dictationState, snapshot);
  };
  const later = (ms: number, step: () => void) => {
    timers.push(window.setTimeout(step, ms));
  };
  const stopTimers = () => {
    timers.forEach((timer) => window.clearTimeout(timer));
    timers = [];
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_state: () => structuredClone(state),
    start_dictation: () => {
      if (state.dictation.phase === "connecting" || state.dictation.phase === "recording") {
        return null;
      }
      const request_id = crypto.randomUUID();
      publish({ phase: "connecting", request_id });
      later(400, () => publish({ phase: "recording", max_seconds: 120, request_id }));
      return null;
    },
    stop_dictation: () => {
      if (state.dictation.phase !== "recording") {
        return null;
      }
      stopTimers();
      publish({ phase: "uploading" });
      later(300, () => publish({ phase: "transcribing", id: "preview" }));
      later(1200, () =>
        publish({
          phase: "success",
          id: "preview",
          text: "This is what a dictation looks like in preview mode.",
          delivery: { inserted: false, copied: true, message: "copied" },
          billed_seconds: 3,
        }),
      );
      return null;
    },
    cancel_dictation: () => {
      stopTimers();
      publish({ phase: "error", message: "Recording cancelled. No audio time was used." });
      return null;
    },
    clear_result: () => {
      state.last = null;
      publish({ phase: "idle" });
      return null;
    },
  };

  return {
    invoke(command, args) {
      const run = commands[command];
      return run ? Promise.resolve(run(args)) : Promise.resolve(null);
    },
  };
}
