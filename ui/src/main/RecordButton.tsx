import { useRef, type KeyboardEvent, type PointerEvent } from "react";

import { canRecord, isActive, manualCopyWaiting, microphoneBlocked, phaseOf } from "../derive";
import { MicIcon, StopIcon } from "../Icons";
import type { RunCommand } from "../page/useCommandRunner";
import type { Hold } from "../page/useHold";
import type { TextTable } from "../texts";
import type { StateView } from "../types";

const HOLD_KEYS = new Set([" ", "Enter"]);

/**
 * Hold mode records while the button is held; toggle mode starts and stops with a click. A plain
 * click (assistive technology activates a button with a click and nothing else) toggles in
 * either mode.
 */
export function RecordButton({
  t,
  view,
  toggle,
  run,
  busy,
  hold: { holding, startHolding, endHolding },
}: {
  t: TextTable;
  view: StateView;
  toggle: boolean;
  run: RunCommand;
  busy: boolean;
  hold: Hold;
}) {
  const phase = phaseOf(view.dictation);
  const active = isActive(phase);
  const recording = phase === "recording";
  // Refused rather than disabled: a disabled button drops the focus, and Enter could not stop
  // what Enter started.
  const refused =
    (!canRecord(view, busy) && !holding) ||
    (active && !recording && !holding);
  // A hold in progress: the click its release fires is part of it, not an activation.
  const pressing = useRef(false);

  const label = recording ? (toggle ? t.stop : t.holdHint) : toggle ? t.toggle : t.hold;

  const mayStart = () =>
    !busy &&
    !active &&
    !manualCopyWaiting(view.dictation) &&
    view.account?.connected === true &&
    !microphoneBlocked(view);

  const beginHold = () => {
    pressing.current = true;
    if (!refused && startHolding() && mayStart()) {
      void run("start_dictation");
    }
  };
  const endHold = () => {
    // The release's click is dispatched in the same task; whatever comes later is a click of its own.
    window.setTimeout(() => (pressing.current = false), 0);
    if (endHolding()) {
      void run("stop_dictation");
    }
  };

  const onClick = () => {
    if (pressing.current) {
      pressing.current = false;
      return;
    }
    if (refused) {
      return;
    }
    if (recording) {
      void run("stop_dictation");
    } else if (toggle || mayStart()) {
      void run("start_dictation");
    }
  };

  const holdHandlers = {
    onPointerDown: (event: PointerEvent<HTMLButtonElement>) => {
      if (event.button !== 0) {
        return;
      }
      event.currentTarget.setPointerCapture?.(event.pointerId);
      beginHold();
    },
    onPointerUp: endHold,
    onPointerCancel: endHold,
    onLostPointerCapture: endHold,
    onKeyDown: (event: KeyboardEvent<HTMLButtonElement>) => {
      if (!HOLD_KEYS.has(event.key)) {
        return;
      }
      event.preventDefault();
      if (!event.repeat) {
        beginHold();
      }
    },
    onKeyUp: (event: KeyboardEvent<HTMLButtonElement>) => {
      if (HOLD_KEYS.has(event.key)) {
        event.preventDefault();
        endHold();
      }
    },
  };

  return (
    <button
      type="button"
      className={`record-button${recording ? " recording" : ""}${holding ? " holding" : ""}`}
      aria-disabled={refused ? true : undefined}
      aria-label={recording ? t.stop : label}
      data-testid="record-button"
      onClick={onClick}
      {...(toggle ? {} : holdHandlers)}
    >
      <span className="record-icon">{recording ? <StopIcon size={22} /> : <MicIcon size={22} />}</span>
      <span>{label}</span>
    </button>
  );
}
