// Turns one key press in the shortcut field into a key combination, or nothing.

export interface KeyPress {
  key: string;
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta", "AltGraph", "OS"]);
const VALID_KEY = /^(Space|[A-Z0-9]|F\d{1,2}|ArrowUp|ArrowDown|ArrowLeft|ArrowRight)$/;

/** The name of the pressed key; the code, not the typed character, so layouts and Shift don't change it. */
function keyName(press: KeyPress): string {
  if (press.code === "Space" || press.key === " ") {
    return "Space";
  }
  const letter = /^Key([A-Z])$/.exec(press.code);
  if (letter) {
    return letter[1]!;
  }
  const digit = /^Digit([0-9])$/.exec(press.code);
  if (digit) {
    return digit[1]!;
  }
  return press.code;
}

/**
 * "Control+Shift+K" for Control, Shift and K held together. Modifiers come in the order Command,
 * Control, Alt, Shift; a press without a modifier, of a modifier alone, or of a key the global
 * shortcut cannot use gives null.
 */
export function combinationOf(press: KeyPress): string | null {
  if (MODIFIER_KEYS.has(press.key)) {
    return null;
  }
  const modifiers = [
    press.metaKey && "Command",
    press.ctrlKey && "Control",
    press.altKey && "Alt",
    press.shiftKey && "Shift",
  ].filter((name): name is string => typeof name === "string");
  if (modifiers.length === 0) {
    return null;
  }
  const key = keyName(press);
  return VALID_KEY.test(key) ? [...modifiers, key].join("+") : null;
}
