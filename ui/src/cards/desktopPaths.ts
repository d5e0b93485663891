import type { DesktopPaths, StateView } from "../types";
import type { WaylandTexts } from "../waylandTexts";

/** The session's ways as the core reports them; none from a core that does not (Windows, X11 only). */
export function desktopOf(view: StateView): DesktopPaths | null {
  const desktop = view.desktop;
  return view.platform === "linux" && desktop && typeof desktop.typing === "string" ? desktop : null;
}

/** The note on how text reaches other apps on a Wayland session, with the focus rule where it applies. */
export function waylandTypingNotes(desktop: DesktopPaths, w: WaylandTexts): string[] {
  switch (desktop.typing) {
    case "virtual_keyboard":
      return desktop.focus === "current_focus"
        ? [w.typingVirtualKeyboard, w.focusAtDelivery]
        : [w.typingVirtualKeyboard];
    case "remote_desktop":
      return [w.typingRemoteDesktop, w.focusAtDelivery];
    default:
      return [w.typingNone];
  }
}

const SWAY_MODIFIERS: Record<string, string> = {
  control: "Ctrl",
  ctrl: "Ctrl",
  alt: "Alt",
  shift: "Shift",
  super: "Mod4",
  command: "Mod4",
  meta: "Mod4",
};

const SWAY_KEYS: Record<string, string> = {
  space: "space",
  arrowup: "Up",
  arrowdown: "Down",
  arrowleft: "Left",
  arrowright: "Right",
};

/** The combination as sway's bindsym writes it: "Control+Alt+Space" is "Ctrl+Alt+space". */
export function swayCombination(shortcut: string): string {
  return shortcut
    .split("+")
    .map((part, index, parts) => {
      const lower = part.toLowerCase();
      if (index < parts.length - 1) {
        return SWAY_MODIFIERS[lower] ?? part;
      }
      if (SWAY_KEYS[lower]) {
        return SWAY_KEYS[lower];
      }
      return /^f\d{1,2}$/.test(lower) ? part.toUpperCase() : lower;
    })
    .join("+");
}

/**
 * The sway lines that give hold-to-talk: start on press (once, not again while the key repeats),
 * stop on release, and keep the overlay from taking the focus, which sway gives every new window.
 */
export function swayBindings(shortcut: string): string[] {
  const keys = swayCombination(shortcut);
  return [
    `bindsym --no-repeat ${keys} exec voxlet --start`,
    `bindsym --release ${keys} exec voxlet --stop`,
    'no_focus [class="Voxlet" title="^Voxlet recording$"]',
  ];
}

const GNOME_MODIFIERS: Record<string, string> = {
  control: "Ctrl",
  ctrl: "Ctrl",
  alt: "Alt",
  shift: "Shift",
  super: "Super",
  command: "Super",
  meta: "Super",
};

const GNOME_KEYS: Record<string, string> = {
  arrowup: "Up",
  arrowdown: "Down",
  arrowleft: "Left",
  arrowright: "Right",
};

/** The combination as GNOME's shortcut dialog shows it: "Control+Alt+Space" is "Ctrl+Alt+Space". */
export function gnomeCombination(shortcut: string): string {
  return shortcut
    .split("+")
    .map((part, index, parts) => {
      const lower = part.toLowerCase();
      if (index < parts.length - 1) {
        return GNOME_MODIFIERS[lower] ?? part;
      }
      if (GNOME_KEYS[lower]) {
        return GNOME_KEYS[lower];
      }
      return lower.length === 1 ? lower.toUpperCase() : part.charAt(0).toUpperCase() + part.slice(1);
    })
    .join("+");
}

/**
 * The fields of the custom shortcut to add in GNOME's keyboard settings. GNOME runs a custom
 * shortcut when its keys are pressed and never on their release, so one command starts a
 * dictation and the next press stops it.
 */
export function gnomeCustomShortcut(shortcut: string, w: WaylandTexts): string[] {
  return [
    `${w.gnomeName} Voxlet`,
    `${w.gnomeCommand} voxlet --toggle`,
    `${w.gnomeShortcut} ${gnomeCombination(shortcut)}`,
  ];
}
