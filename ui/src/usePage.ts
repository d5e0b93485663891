// The page frame shared by the main window and the overlay: follows the seven events, loads the
// whole state with `get_state`, runs commands with one busy flag and one error line, and keeps the
// timers and window hooks. The page holds no business state of its own: the core's snapshot is
// rendered as it arrives.

import { useCallback, useEffect, useMemo, useRef, useState } from "react";

import { invoke, listen } from "./bridge";
import type { CommandName } from "./commands";
import { phaseOf } from "./derive";
import { EVENTS } from "./events";
import { languageCode, textTable, type TextKey, type TextTable } from "./texts";
import type {
  AccountState,
  DictationSnapshot,
  PermissionState,
  Settings,
  ShortcutState,
  StateView,
} from "./types";

export type PageKind = "main" | "overlay";

export const TOAST_MS = 2600;
export const QUOTA_REFRESH_MS = 30_000;
export const RECORDING_TICK_MS = 200;

export interface PageState {
  snapshot: StateView | null;
  edited: Settings | null;
  startFailed: boolean;
  errorLine: string;
  /** The key of the confirmation shown, so it follows a language switch while it shows. */
  toast: TextKey | "";
  /** Counts toasts, so the same text shown twice keeps its full time. */
  toastSerial: number;
  busy: boolean;
  capturing: boolean;
  microphones: string[];
  level: number;
  recordingSince: number | null;
  recordingSeconds: number;
  holding: boolean;
  /** Counts `open-settings` events, so the main window can react to each one. */
  settingsRequests: number;
}

export interface Page extends PageState {
  kind: PageKind;
  language: string;
  t: TextTable;
  /** Runs a command for a button: the answer (true when empty), or undefined after a failure. */
  run: (command: CommandName, args?: Record<string, unknown>) => Promise<unknown>;
  /** Runs a command whose failure nobody needs to see. */
  housekeeping: (command: CommandName, args?: Record<string, unknown>) => Promise<unknown>;
  reload: () => Promise<void>;
  patchSnapshot: (change: Partial<StateView>) => void;
  setEdited: (settings: Settings) => void;
  setCapturing: (capturing: boolean) => void;
  setMicrophones: (names: string[]) => void;
  showToast: (key: TextKey) => void;
  /** Starts holding the record button; false when it was held already. */
  startHolding: () => boolean;
  /** Ends holding the record button; false when it was not held. */
  endHolding: () => boolean;
}

const INITIAL: PageState = {
  snapshot: null,
  edited: null,
  startFailed: false,
  errorLine: "",
  toast: "",
  toastSerial: 0,
  busy: false,
  capturing: false,
  microphones: [],
  level: 0,
  recordingSince: null,
  recordingSeconds: 0,
  holding: false,
  settingsRequests: 0,
};

function sentence(reason: unknown): string {
  if (reason instanceof Error) {
    return reason.message;
  }
  return typeof reason === "string" ? reason : String(reason);
}

/** Takes a new dictation snapshot in, keeping the start of a recording and the level in step. */
function withDictation(state: PageState, dictation: DictationSnapshot): PageState {
  const recording = phaseOf(dictation) === "recording";
  const wasRecording = state.snapshot ? phaseOf(state.snapshot.dictation) === "recording" : false;
  return {
    ...state,
    level: recording ? state.level : 0,
    recordingSince: recording ? (wasRecording ? state.recordingSince : Date.now()) : null,
    recordingSeconds: recording ? state.recordingSeconds : 0,
  };
}

function withSnapshot(state: PageState, view: StateView): PageState {
  const next = withDictation(state, view.dictation);
  return { ...next, snapshot: view, edited: state.edited ?? view.settings };
}

export function usePage(kind: PageKind): Page {
  const [state, setState] = useState<PageState>(INITIAL);
  const holdingRef = useRef(false);
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    try {
      const view = await invoke<StateView>("get_state");
      if (mounted.current) {
        setState((s) => withSnapshot(s, view));
      }
    } catch {
      // A later event or reload brings the page up to date.
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    const patch = (change: (view: StateView) => Partial<StateView>) =>
      setState((s) => (s.snapshot ? { ...s, snapshot: { ...s.snapshot, ...change(s.snapshot) } } : s));
    let unlisten: Array<() => void> = [];
    try {
      unlisten = [
        listen(EVENTS.accountState, (payload) => {
          const account = payload as AccountState;
          patch(() => ({ account, ...(account?.connected ? {} : { last: null }) }));
        }),
        listen(EVENTS.shortcutState, (payload) => patch(() => ({ shortcut: payload as ShortcutState }))),
        listen(EVENTS.dictationState, (payload) => {
          const dictation = (payload ?? {}) as DictationSnapshot;
          const phase = phaseOf(dictation);
          setState((s) => {
            const next = withDictation(s, dictation);
            return next.snapshot
              ? {
                  ...next,
                  snapshot: {
                    ...next.snapshot,
                    dictation,
                    ...(phase === "success" ? { last: dictation } : {}),
                  },
                }
              : next;
          });
          if (phase === "success" || phase === "error" || phase === "idle") {
            void reload();
          }
        }),
        listen(EVENTS.audioLevel, (payload) =>
          setState((s) => ({
            ...s,
            level: typeof payload === "number" && Number.isFinite(payload) ? payload : 0,
          })),
        ),
        listen(EVENTS.permissionState, (payload) =>
          patch(() => ({ permissions: payload as PermissionState })),
        ),
        listen(EVENTS.settingsState, (payload) => {
          const settings = payload as Settings;
          setState((s) => ({
            ...s,
            snapshot: s.snapshot ? { ...s.snapshot, settings } : s.snapshot,
            // The overlay has no settings card: its language follows each saved change.
            edited: kind === "overlay" ? settings : s.edited,
          }));
        }),
        listen(EVENTS.openSettings, () =>
          setState((s) => ({ ...s, settingsRequests: s.settingsRequests + 1 })),
        ),
      ];
    } catch {
      setState((s) => ({ ...s, startFailed: true }));
      return;
    }
    // Subscribed first, loaded second: an event sent in between is never lost.
    invoke<StateView>("get_state").then(
      (view) => {
        if (mounted.current) {
          setState((s) => withSnapshot(s, view));
        }
      },
      () => {
        if (mounted.current) {
          setState((s) => (s.snapshot ? s : { ...s, startFailed: true }));
        }
      },
    );
    return () => {
      mounted.current = false;
      unlisten.forEach((stop) => stop());
    };
  }, [kind, reload]);

  const run = useCallback(async (command: CommandName, args: Record<string, unknown> = {}) => {
    setState((s) => ({ ...s, busy: true, errorLine: "" }));
    try {
      const answer = await invoke(command, args);
      setState((s) => ({
        ...s,
        busy: false,
        ...(command === "clear_result" && s.snapshot
          ? { snapshot: { ...s.snapshot, last: null } }
          : {}),
      }));
      return answer ?? true;
    } catch (reason) {
      setState((s) => ({ ...s, busy: false, errorLine: sentence(reason) }));
      return undefined;
    }
  }, []);

  const housekeeping = useCallback(async (command: CommandName, args: Record<string, unknown> = {}) => {
    try {
      return await invoke(command, args);
    } catch {
      return undefined;
    }
  }, []);

  const phase = state.snapshot ? phaseOf(state.snapshot.dictation) : "idle";
  const connected = state.snapshot?.account?.connected === true;

  // The recording time, recomputed while the phase is "recording".
  useEffect(() => {
    if (phase !== "recording" || state.recordingSince === null) {
      return;
    }
    const since = state.recordingSince;
    const tick = () =>
      setState((s) => {
        const seconds = Math.max(0, Math.floor((Date.now() - since) / 1000));
        return s.recordingSeconds === seconds ? s : { ...s, recordingSeconds: seconds };
      });
    tick();
    const timer = window.setInterval(tick, RECORDING_TICK_MS);
    return () => window.clearInterval(timer);
  }, [phase, state.recordingSince]);

  // The allowance, kept fresh while connected and the main window is on screen. A hidden window
  // asks nothing (the program sits in the tray all day); it catches up when it shows again.
  useEffect(() => {
    if (kind !== "main" || !connected) {
      return;
    }
    let timer: number | undefined;
    const refresh = () => void housekeeping("refresh_quota");
    const follow = () => {
      window.clearInterval(timer);
      timer = undefined;
      if (document.visibilityState !== "hidden") {
        timer = window.setInterval(refresh, QUOTA_REFRESH_MS);
      }
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") {
        refresh();
      }
      follow();
    };
    follow();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [kind, connected, housekeeping]);

  // Permissions can change while the window is in the background (main window only).
  useEffect(() => {
    if (kind !== "main") {
      return;
    }
    const check = () => {
      void housekeeping("get_permissions").then((answer) => {
        if (answer && typeof answer === "object" && mounted.current) {
          setState((s) =>
            s.snapshot
              ? { ...s, snapshot: { ...s.snapshot, permissions: answer as PermissionState } }
              : s,
          );
        }
      });
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") {
        check();
      }
    };
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [kind, housekeeping]);

  // A ref as well as state: pointer up and the capture loss that follows it arrive before React
  // renders again, and only one of them may stop the dictation.
  const startHolding = useCallback(() => {
    if (holdingRef.current) {
      return false;
    }
    holdingRef.current = true;
    setState((s) => ({ ...s, holding: true }));
    return true;
  }, []);

  const endHolding = useCallback(() => {
    if (!holdingRef.current) {
      return false;
    }
    holdingRef.current = false;
    setState((s) => ({ ...s, holding: false }));
    return true;
  }, []);

  // A release the page never sees (the window lost focus) must not leave a hold recording.
  useEffect(() => {
    const onBlur = () => {
      if (endHolding()) {
        void run("stop_dictation");
      }
    };
    window.addEventListener("blur", onBlur);
    return () => window.removeEventListener("blur", onBlur);
  }, [endHolding, run]);

  // A toast goes away on its own.
  useEffect(() => {
    if (!state.toast) {
      return;
    }
    const timer = window.setTimeout(() => setState((s) => ({ ...s, toast: "" })), TOAST_MS);
    return () => window.clearTimeout(timer);
  }, [state.toast, state.toastSerial]);

  const patchSnapshot = useCallback((change: Partial<StateView>) => {
    setState((s) => (s.snapshot ? { ...s, snapshot: { ...s.snapshot, ...change } } : s));
  }, []);
  const setEdited = useCallback((edited: Settings) => setState((s) => ({ ...s, edited })), []);
  const setCapturing = useCallback(
    (capturing: boolean) => setState((s) => ({ ...s, capturing })),
    [],
  );
  const setMicrophones = useCallback(
    (microphones: string[]) => setState((s) => ({ ...s, microphones })),
    [],
  );
  const showToast = useCallback((toast: TextKey) => {
    setState((s) => ({ ...s, toast, toastSerial: s.toastSerial + 1 }));
  }, []);

  const language = languageCode(
    state.edited?.ui_language ?? state.snapshot?.settings?.ui_language,
    navigator.language ?? "",
  );
  const platform = state.snapshot?.platform ?? "";
  const t = useMemo(() => textTable(language, platform), [language, platform]);

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  return {
    ...state,
    kind,
    language,
    t,
    run,
    housekeeping,
    reload,
    patchSnapshot,
    setEdited,
    setCapturing,
    setMicrophones,
    showToast,
    startHolding,
    endHolding,
  };
}
