// The shapes the core sends: command answers and event payloads. Every member may be missing or of
// another type in a message from an older or newer core, so the page reads them defensively.

export type DictationPhase =
  | "idle"
  | "connecting"
  | "recording"
  | "uploading"
  | "transcribing"
  | "success"
  | "error";

export interface DeliveryResult {
  inserted?: boolean;
  copied?: boolean;
  message?: string;
}

export interface DictationSnapshot {
  phase?: string;
  request_id?: string;
  max_seconds?: number;
  id?: string;
  text?: string;
  delivery?: DeliveryResult;
  billed_seconds?: number | null;
  message?: string;
}

export interface Quota {
  plan?: string;
  total_included_seconds?: number;
  used_seconds?: number;
  dictation_remaining_seconds?: number;
  remaining_included_seconds?: number;
  dictation_available?: boolean;
  reset_at?: string;
  [member: string]: unknown;
}

export interface AccountState {
  connected: boolean;
  connecting: boolean;
  quota: Quota | null;
  error: string | null;
}

export interface ShortcutState {
  available: boolean;
  description: string;
  wayland?: boolean;
}

/** The saved settings; members the page does not edit travel back unchanged. */
export interface Settings {
  shortcut: string;
  mode: string;
  output: string;
  language: string;
  sounds: boolean;
  autostart: boolean;
  microphone: string;
  ui_language: string;
  [member: string]: unknown;
}

export interface PermissionState {
  microphone?: string;
  insertion?: string;
  clipboard?: string;
  requesting?: boolean;
  [member: string]: unknown;
}

/** The ways the desktop session gives the program, chosen by the core at start-up (read on Linux). */
export interface DesktopPaths {
  wayland: boolean;
  /** "x11", "virtual_keyboard", "remote_desktop" or "none" ("send_input" on Windows) */
  typing: string;
  /** "x11" or "data_control" ("win32" on Windows) */
  clipboard: string;
  /** "x11", "portal", "command_line" or "gnome_custom_shortcut" ("hot_key" on Windows) */
  shortcut: string;
  /** "same_window" or "current_focus" */
  focus: string;
}

export interface StateView {
  settings: Settings;
  platform: string;
  wayland: boolean;
  desktop?: DesktopPaths;
  version?: string;
  permissions: PermissionState;
  release_channel: string;
  account: AccountState;
  dictation: DictationSnapshot;
  shortcut: ShortcutState;
  last: DictationSnapshot | null;
  pending: string | null;
}
