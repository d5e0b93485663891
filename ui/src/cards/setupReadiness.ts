import type { StateView } from "../types";
import { desktopOf } from "./desktopPaths";

export function setupMicrophoneState(view: StateView): string {
  const state = view.permissions?.microphone;
  return typeof state === "string" ? state : "unknown";
}

/** The typing state; a missing one means what each desktop can do without asking. */
export function setupTypingState(view: StateView): string {
  const desktop = desktopOf(view);
  if (desktop) {
    // The way the session offers decides; without one the text goes to the clipboard.
    return desktop.typing === "none" ? "manual" : "available";
  }
  if (view.platform === "linux" && view.wayland) {
    // Keys typed through XWayland reach only XWayland's own apps, whatever the core reports.
    return "manual";
  }
  const state = view.permissions?.insertion;
  if (typeof state === "string") {
    return state;
  }
  if (view.platform === "macos") {
    return "not_granted";
  }
  return view.wayland ? "manual" : "granted";
}

/** Ready to dictate: the microphone works and the text has a way to arrive. */
export function setupReady(view: StateView): boolean {
  const output = view.settings?.output;
  const typing = setupTypingState(view);
  return (
    setupMicrophoneState(view) === "granted" &&
    (output === "clipboard" ||
      output === "manual" ||
      typing === "granted" ||
      typing === "available" ||
      typing === "manual")
  );
}
