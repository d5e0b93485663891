// The shapes the core sends: command answers and event payloads.

export type DictationPhase =
  | "idle"
  | "connecting"
  | "recording"
  | "uploading"
  | "transcribing"
  | "success"
  | "error";

export interface DeliveryResult {
  inserted: boolean;
  copied: boolean;
  message: string;
}

export interface DictationSnapshot {
  phase: DictationPhase;
  request_id?: string;
  max_seconds?: number;
  id?: string;
  text?: string;
  delivery?: DeliveryResult;
  billed_seconds?: unknown;
  message?: string;
}

export interface AccountState {
  connected: boolean;
  connecting: boolean;
  quota: Record<string, unknown> | null;
  error: string | null;
}

export interface ShortcutState {
  available: boolean;
  description: string;
}

export type Settings = Record<string, unknown>;
export type PermissionState = Record<string, unknown>;

export interface StateView {
  settings: Settings;
  platform: string;
  wayland: boolean;
  version: string;
  permissions: PermissionState;
  release_channel: string;
  account: AccountState;
  dictation: DictationSnapshot;
  shortcut: ShortcutState;
  last: DictationSnapshot | null;
  pending: string | null;
}
