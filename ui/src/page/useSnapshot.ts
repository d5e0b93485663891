// The core's state as the page shows it: subscribed to the events that change it, loaded whole
// with `get_state`, and kept current from the events. The page adds nothing of its own but the
// settings being edited, which stay the user's until saved.

import { useCallback, useEffect, useRef, useState } from "react";

import { invoke, listen } from "../bridge";
import { phaseOf } from "../derive";
import { EVENTS } from "../events";
import type {
  AccountState,
  DictationSnapshot,
  PermissionState,
  Settings,
  ShortcutState,
  StateView,
} from "../types";

export interface Snapshot {
  view: StateView | null;
  /** The settings as edited, taken from the first snapshot and then changed only by the page. */
  edited: Settings | null;
  startFailed: boolean;
  reload: () => Promise<void>;
  patchSnapshot: (change: Partial<StateView>) => void;
  setEdited: (settings: Settings) => void;
}

interface SnapshotState {
  view: StateView | null;
  edited: Settings | null;
  startFailed: boolean;
}

const INITIAL: SnapshotState = { view: null, edited: null, startFailed: false };

function withView(state: SnapshotState, view: StateView): SnapshotState {
  return { ...state, view, edited: state.edited ?? view.settings };
}

function patched(state: SnapshotState, change: Partial<StateView>): SnapshotState {
  return state.view ? { ...state, view: { ...state.view, ...change } } : state;
}

/**
 * `followSavedSettings`: a window without a settings card (the overlay) takes each saved change
 * as its edited settings, so its language follows the one saved in the main window.
 */
export function useSnapshot({ followSavedSettings }: { followSavedSettings: boolean }): Snapshot {
  const [state, setState] = useState<SnapshotState>(INITIAL);
  const mounted = useRef(true);

  const reload = useCallback(async () => {
    try {
      const view = await invoke<StateView>("get_state");
      if (mounted.current) {
        setState((s) => withView(s, view));
      }
    } catch {
      // A later event or reload brings the page up to date.
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    const patch = (change: Partial<StateView>) => setState((s) => patched(s, change));
    let unlisten: Array<() => void> = [];
    try {
      unlisten = [
        listen(EVENTS.accountState, (payload) => {
          const account = payload as AccountState;
          patch({ account, ...(account?.connected ? {} : { last: null }) });
        }),
        listen(EVENTS.shortcutState, (payload) => patch({ shortcut: payload as ShortcutState })),
        listen(EVENTS.dictationState, (payload) => {
          const dictation = (payload ?? {}) as DictationSnapshot;
          const phase = phaseOf(dictation);
          patch({ dictation, ...(phase === "success" ? { last: dictation } : {}) });
          if (phase === "success" || phase === "error" || phase === "idle") {
            void reload();
          }
        }),
        listen(EVENTS.permissionState, (payload) =>
          patch({ permissions: payload as PermissionState }),
        ),
        listen(EVENTS.settingsState, (payload) => {
          const settings = payload as Settings;
          setState((s) => ({
            ...patched(s, { settings }),
            edited: followSavedSettings ? settings : s.edited,
          }));
        }),
      ];
    } catch {
      setState((s) => ({ ...s, startFailed: true }));
      return;
    }
    // Subscribed first, loaded second: an event sent in between is never lost.
    invoke<StateView>("get_state").then(
      (view) => {
        if (mounted.current) {
          setState((s) => withView(s, view));
        }
      },
      () => {
        if (mounted.current) {
          setState((s) => (s.view ? s : { ...s, startFailed: true }));
        }
      },
    );
    return () => {
      mounted.current = false;
      unlisten.forEach((stop) => stop());
    };
  }, [followSavedSettings, reload]);

  const patchSnapshot = useCallback(
    (change: Partial<StateView>) => setState((s) => patched(s, change)),
    [],
  );
  const setEdited = useCallback((edited: Settings) => setState((s) => ({ ...s, edited })), []);

  return { ...state, reload, patchSnapshot, setEdited };
}
