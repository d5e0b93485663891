// The page frame: follows the seven events, then loads the whole state with `get_state`, and
// runs commands with one busy flag and one error line. The page keeps no business state of its own.

import { useCallback, useEffect, useRef, useState } from "react";

import { invoke, listen } from "./bridge";
import { EVENTS } from "./events";
import type {
  AccountState,
  DictationSnapshot,
  PermissionState,
  Settings,
  ShortcutState,
  StateView,
} from "./types";

export interface PageState {
  view: StateView | null;
  loadError: string | null;
  level: number;
  busy: boolean;
  error: string | null;
  settingsRequested: number;
}

export interface Page extends PageState {
  run: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  reload: () => Promise<void>;
}

function patch(view: StateView | null, change: Partial<StateView>): StateView | null {
  return view ? { ...view, ...change } : view;
}

export function useAppState(): Page {
  const [state, setState] = useState<PageState>({
    view: null,
    loadError: null,
    level: 0,
    busy: false,
    error: null,
    settingsRequested: 0,
  });
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    try {
      const view = await invoke<StateView>("get_state");
      if (mounted.current) {
        setState((s) => ({ ...s, view, loadError: null }));
      }
    } catch (sentence) {
      if (mounted.current) {
        setState((s) => ({ ...s, loadError: String(sentence) }));
      }
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    const update = (change: (s: PageState) => PageState) => setState(change);
    const unlisten = [
      listen(EVENTS.dictationState, (payload) => {
        const dictation = payload as DictationSnapshot;
        update((s) => ({
          ...s,
          level: dictation.phase === "recording" ? s.level : 0,
          view: patch(s.view, {
            dictation,
            ...(dictation.phase === "success" ? { last: dictation } : {}),
          }),
        }));
        if (dictation.phase === "success" || dictation.phase === "error") {
          void reload();
        }
      }),
      listen(EVENTS.settingsState, (payload) =>
        update((s) => ({ ...s, view: patch(s.view, { settings: payload as Settings }) })),
      ),
      listen(EVENTS.accountState, (payload) =>
        update((s) => ({ ...s, view: patch(s.view, { account: payload as AccountState }) })),
      ),
      listen(EVENTS.permissionState, (payload) =>
        update((s) => ({
          ...s,
          view: patch(s.view, { permissions: payload as PermissionState }),
        })),
      ),
      listen(EVENTS.shortcutState, (payload) =>
        update((s) => ({ ...s, view: patch(s.view, { shortcut: payload as ShortcutState }) })),
      ),
      listen(EVENTS.audioLevel, (payload) =>
        update((s) => ({ ...s, level: typeof payload === "number" ? payload : 0 })),
      ),
      listen(EVENTS.openSettings, () =>
        update((s) => ({ ...s, settingsRequested: s.settingsRequested + 1 })),
      ),
    ];
    // Subscribed first, loaded second: an event sent in between is never lost.
    void reload();
    return () => {
      mounted.current = false;
      unlisten.forEach((stop) => stop());
    };
  }, [reload]);

  const run = useCallback(async (command: string, args: Record<string, unknown> = {}) => {
    setState((s) => ({ ...s, busy: true, error: null }));
    try {
      const answer = await invoke(command, args);
      setState((s) => ({ ...s, busy: false }));
      return answer;
    } catch (sentence) {
      setState((s) => ({ ...s, busy: false, error: String(sentence) }));
      return undefined;
    }
  }, []);

  return { ...state, run, reload };
}
