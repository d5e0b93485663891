// A stand-in core for preview mode (the page opened in a plain browser, outside the program): it
// answers the page's commands from an in-page state and sends its own events, so every view can be
// worked on without the program. It never reaches the service.

import { EVENTS } from "./events";
import type { DictationSnapshot, StateView } from "./types";

type Emit = (name: string, payload: unknown) => void;

export interface Preview {
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
}

const SAMPLE_TEXT =
  "Let’s move the design review to Thursday afternoon and send the notes to the whole team.";
const DAY_MS = 86_400_000;

export function initialPreviewState(platformString: string): StateView {
  const mac = platformString.includes("Mac");
  return {
    platform: mac ? "macos" : "linux",
    wayland: false,
    version: "0.1.3",
    release_channel: "preview",
    permissions: {
      microphone: mac ? "not_determined" : "unknown",
      insertion: mac ? "not_granted" : "available",
      clipboard: "no_accessibility_permission",
    },
    settings: {
      shortcut: "Control+Alt+Space",
      mode: "hold",
      output: "insert",
      language: "auto",
      sounds: true,
      autostart: false,
      microphone: "",
      ui_language: "auto",
    },
    account: { connected: false, connecting: false, quota: null, error: null },
    dictation: { phase: "idle" },
    shortcut: { available: true, description: "Control+Alt+Space" },
    last: null,
    pending: null,
  };
}

export function createPreview(emit: Emit, platformString = navigator.platform ?? ""): Preview {
  const state = initialPreviewState(platformString);
  let timers: number[] = [];
  let results = 0;

  const later = (ms: number, step: () => void) => {
    timers.push(window.setTimeout(step, ms));
  };
  const stopTimers = () => {
    timers.forEach((timer) => window.clearTimeout(timer));
    timers = [];
  };
  const publish = (snapshot: DictationSnapshot) => {
    state.dictation = snapshot;
    if (snapshot.phase === "success") {
      state.last = snapshot;
    }
    emit(EVENTS.dictationState, structuredClone(snapshot));
  };
  const publishAccount = () => emit(EVENTS.accountState, structuredClone(state.account));

  /** The result that `copy_result` and `dismiss_overlay_result` act on. */
  const currentResult = (): DictationSnapshot | null =>
    state.dictation.phase === "success" ? state.dictation : state.last;

  const checkResultId = (args: Record<string, unknown>): DictationSnapshot => {
    const result = currentResult();
    if (!result || ("resultId" in args && args.resultId !== result.id)) {
      throw "The result changed.";
    }
    return result;
  };

  const settle = (result: DictationSnapshot, change: Partial<DictationSnapshot["delivery"]>) => {
    const settled = { ...result, delivery: { ...result.delivery, ...change } };
    if (state.last?.id === result.id) {
      state.last = settled;
    }
    publish({ phase: "idle" });
  };

  const commands: Record<string, (args: Record<string, unknown>) => unknown> = {
    get_state: () => structuredClone(state),
    get_permissions: () => structuredClone(state.permissions),
    list_microphones: () => ["Built-in microphone"],
    request_microphone_permission: () => {
      state.permissions.microphone = "granted";
      emit(EVENTS.permissionState, structuredClone(state.permissions));
      return structuredClone(state.permissions);
    },
    request_insertion_permission: () => {
      state.permissions.insertion = "granted";
      emit(EVENTS.permissionState, structuredClone(state.permissions));
      return structuredClone(state.permissions);
    },
    request_shortcut_permission: () => {
      state.shortcut = { ...state.shortcut, available: true };
      emit(EVENTS.shortcutState, structuredClone(state.shortcut));
      return null;
    },
    start_login: () => {
      state.account = { ...state.account, connecting: true, error: null };
      publishAccount();
      later(600, () => {
        state.account = {
          connected: true,
          connecting: false,
          error: null,
          quota: {
            plan: "free",
            total_included_seconds: 3600,
            used_seconds: 360,
            dictation_remaining_seconds: 3240,
            dictation_available: true,
            reset_at: new Date(Date.now() + 7 * DAY_MS).toISOString(),
          },
        };
        publishAccount();
      });
      return null;
    },
    sign_out: () => {
      stopTimers();
      state.account = { connected: false, connecting: false, quota: null, error: null };
      state.last = null;
      publishAccount();
      publish({ phase: "idle" });
      return null;
    },
    refresh_quota: () => structuredClone(state.account.quota),
    save_settings: (args) => {
      state.settings = structuredClone(args.settings as StateView["settings"]);
      state.shortcut = { ...state.shortcut, description: state.settings.shortcut };
      emit(EVENTS.shortcutState, structuredClone(state.shortcut));
      return structuredClone(state.settings);
    },
    start_dictation: () => {
      publish({ phase: "recording", max_seconds: 120, request_id: crypto.randomUUID() });
      return null;
    },
    stop_dictation: () => {
      if (state.dictation.phase !== "recording") {
        return null;
      }
      publish({ phase: "transcribing" });
      later(900, () => {
        results += 1;
        const manual = state.settings.output === "manual";
        publish({
          phase: "success",
          id: `preview-${results}`,
          text: SAMPLE_TEXT,
          billed_seconds: 6,
          delivery: { inserted: false, copied: false, message: manual ? "manual_copy" : "ready" },
        });
      });
      return null;
    },
    cancel_dictation: () => {
      stopTimers();
      publish({ phase: "idle" });
      return null;
    },
    clear_result: () => {
      state.last = null;
      publish({ phase: "idle" });
      return null;
    },
    discard_result: () => {
      state.pending = null;
      publish({ phase: "idle" });
      return null;
    },
    copy_result: async (args) => {
      const result = checkResultId(args);
      await navigator.clipboard.writeText(result.text ?? "");
      settle(result, { copied: true });
      return null;
    },
    dismiss_overlay_result: (args) => {
      settle(checkResultId(args), { message: "manual_closed" });
      return null;
    },
    open_settings: () => {
      emit(EVENTS.openSettings, null);
      return null;
    },
  };

  return {
    async invoke(command, args) {
      const run = commands[command];
      if (!run) {
        throw `Voxlet does not know the command ${command}.`;
      }
      return await run(args);
    },
  };
}
