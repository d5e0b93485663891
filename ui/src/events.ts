// The events the core sends to every window, declared once on this side of the bridge.
export const EVENTS = {
  dictationState: "dictation-state",
  settingsState: "settings-state",
  accountState: "account-state",
  permissionState: "permission-state",
  shortcutState: "shortcut-state",
  audioLevel: "audio-level",
  openSettings: "open-settings",
} as const;

export type EventName = (typeof EVENTS)[keyof typeof EVENTS];
