// Values the views compute from the snapshot; pure, so they are tested on their own.

import type { TextKey } from "./texts";
import type { DictationSnapshot, Quota, StateView } from "./types";

const ACTIVE_PHASES = new Set(["connecting", "recording", "uploading", "transcribing"]);

const PHASE_TEXT: Record<string, TextKey> = {
  idle: "idle",
  connecting: "connecting",
  recording: "recording",
  uploading: "uploading",
  transcribing: "transcribing",
  success: "success",
  error: "errorTitle",
};

export function phaseOf(dictation: DictationSnapshot | null | undefined): string {
  return typeof dictation?.phase === "string" ? dictation.phase : "idle";
}

export function isActive(phase: string): boolean {
  return ACTIVE_PHASES.has(phase);
}

export function phaseTextKey(phase: string): TextKey {
  return Object.hasOwn(PHASE_TEXT, phase) ? PHASE_TEXT[phase]! : "idle";
}

/** A finished result that sits in the overlay until the user copies or closes it. */
export function manualCopyWaiting(dictation: DictationSnapshot | null | undefined): boolean {
  return (
    phaseOf(dictation) === "success" &&
    dictation?.delivery?.message === "manual_copy" &&
    dictation.delivery.copied !== true &&
    typeof dictation.text === "string" &&
    dictation.text !== ""
  );
}

export function microphoneState(view: StateView): string {
  const state = view.permissions?.microphone;
  return typeof state === "string" ? state : "unknown";
}

export function microphoneBlocked(view: StateView): boolean {
  const state = microphoneState(view);
  if (view.platform === "macos") {
    return state !== "granted";
  }
  return state === "denied" || state === "restricted" || state === "unavailable";
}

function numberOr(value: unknown, fallback: number): number {
  return typeof value === "number" && Number.isFinite(value) ? value : fallback;
}

export function remainingSeconds(quota: Quota | null | undefined): number {
  if (!quota) {
    return 0;
  }
  if (typeof quota.dictation_remaining_seconds === "number") {
    return numberOr(quota.dictation_remaining_seconds, 0);
  }
  return numberOr(quota.remaining_included_seconds, 0);
}

export function isExhausted(quota: Quota | null | undefined): boolean {
  return quota != null && remainingSeconds(quota) < 1;
}


export function canRecord(view: StateView, busy: boolean): boolean {
  return (
    view.account?.connected === true &&
    !isExhausted(view.account.quota) &&
    view.pending == null &&
    !manualCopyWaiting(view.dictation) &&
    !busy &&
    !microphoneBlocked(view)
  );
}

/** The command failure first, then the account's error, then a failed dictation's sentence. */
export function errorText(view: StateView, errorLine: string): string {
  if (errorLine) {
    return errorLine;
  }
  if (typeof view.account?.error === "string" && view.account.error) {
    return view.account.error;
  }
  if (phaseOf(view.dictation) === "error" && typeof view.dictation.message === "string") {
    return view.dictation.message;
  }
  return "";
}

/** "54m" below an hour, "1h 30m" from an hour on. */
export function formatRemaining(seconds: number): string {
  const minutes = Math.max(0, Math.floor(seconds / 60));
  if (minutes >= 60) {
    return `${Math.floor(minutes / 60)}h ${minutes % 60}m`;
  }
  return `${minutes}m`;
}

/** How full the allowance bar is, 0 to 100. */
export function allowancePercent(quota: Quota): number {
  const total = numberOr(quota.total_included_seconds, 0);
  const percent = (100 * remainingSeconds(quota)) / (total > 0 ? total : 1);
  return Math.min(100, Math.max(0, percent));
}

export type DeliveryLine =
  | { icon: "check"; key: TextKey }
  | { icon: "shield"; key: TextKey };

const DELIVERY_MESSAGES = new Set<string>([
  "manual_copy",
  "manual_closed",
  "focus_changed",
  "permission_required",
  "insertion_failed",
  "clipboard_required",
  "clipboard_failed",
  "recovered",
]);

/** Whether typing stopped part-way, so the app holds only the beginning of the text. */
export function partlyInserted(dictation: DictationSnapshot | null | undefined): boolean {
  return dictation?.delivery?.message === "partly_inserted";
}

export function deliveryLine(dictation: DictationSnapshot): DeliveryLine {
  const delivery = dictation.delivery;
  // Before the flags: a part typed is neither "inserted" nor, with the clipboard, all done.
  if (partlyInserted(dictation)) {
    return {
      icon: "shield",
      key: delivery?.copied === true ? "partlyInsertedCopied" : "partly_inserted",
    };
  }
  if (delivery?.inserted === true) {
    return { icon: "check", key: "inserted" };
  }
  if (delivery?.copied === true) {
    return { icon: "check", key: "clipboardDone" };
  }
  const message = delivery?.message;
  if (typeof message === "string" && DELIVERY_MESSAGES.has(message)) {
    return { icon: "shield", key: message as TextKey };
  }
  return { icon: "shield", key: "ready" };
}

export function planKey(quota: Quota | null | undefined): TextKey | null {
  const plan = quota?.plan;
  return plan === "free" || plan === "premium" || plan === "api" ? plan : null;
}

/**
 * The parts of a combination as key caps: "Control+Shift+K" gives Ctrl, ⇧ and K. The Command
 * modifier is the command-key sign, except on Linux, where that key is Super.
 */
export function shortcutCaps(combination: string, platform: string): string[] {
  const names: Record<string, string> = {
    Control: "Ctrl",
    Command: platform === "linux" ? "Super" : "\u2318",
    Shift: "\u21e7",
  };
  return combination
    .split("+")
    .filter((part) => part !== "")
    .map((part) => names[part] ?? part);
}

/** The bar heights of the level display; all flat unless active. */
export function levelBars(level: number, active: boolean): number[] {
  const gain = Math.min(1, Math.max(0, level) * 4);
  return Array.from({ length: 29 }, (_, i) =>
    active ? 5 + gain * (12 + 28 * Math.abs(Math.sin(1.7 * i))) : 5,
  );
}
