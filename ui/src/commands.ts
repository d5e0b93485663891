// The commands of the core the page may call, declared once on this side of the bridge. The
// core's unit tests read this list and fail when it differs from the core's own command table.
export const COMMANDS = [
  "get_state",
  "save_settings",
  "open_settings",
  "open_page",
  "quit_app",
  "start_dictation",
  "stop_dictation",
  "cancel_dictation",
  "dismiss_overlay_result",
  "clear_result",
  "start_login",
  "get_permissions",
  "request_insertion_permission",
  "request_shortcut_permission",
  "set_shortcut_capture",
  "report_setup_event",
  "sign_out",
  "refresh_quota",
  "recover_result",
  "discard_result",
  "list_microphones",
  "request_microphone_permission",
  "copy_result",
] as const;

export type CommandName = (typeof COMMANDS)[number];
