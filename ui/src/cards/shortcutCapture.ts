// Turns one key press in the shortcut field into a key combination, or nothing.

export interface KeyPress {
  key: string;
  code: string;
  metaKey: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
}

const MODIFIER_KEYS = new Set(["Control", "Alt", "Shift", "Meta", "AltGraph", "OS", "Super", "Hyper"]);
const NAMED_KEYS = /^(F\d{1,2}|ArrowUp|ArrowDown|ArrowLeft|ArrowRight)$/;
const VALID_KEY = /^(Space|[A-Z0-9]|F\d{1,2}|ArrowUp|ArrowDown|ArrowLeft|ArrowRight)$/;

/** What the key means in the user's layout: the letter on a German Z key is Z wherever it sits. */
function meaningOf(key: string): string | null {
  if (key === " ") {
    return "Space";
  }
  if (/^[a-z]$/i.test(key)) {
    return key.toUpperCase();
  }
  if (/^[0-9]$/.test(key) || NAMED_KEYS.test(key)) {
    return key;
  }
  return null;
}

/** The name of the key's position on a US keyboard, for keys that report nothing usable. */
function positionOf(code: string): string | null {
  if (code === "Space" || NAMED_KEYS.test(code)) {
    return code;
  }
  return /^(?:Key([A-Z])|Digit([0-9]))$/.exec(code)?.slice(1).find(Boolean) ?? null;
}

/**
 * Whether a letter key's position may stand for its letter: only when the key itself names no
 * character of a Latin layout. A dead key or an unidentified one says nothing; a Cyrillic or Greek
 * letter comes from a layout that sits beside a Latin one, whose letter is on the same key. A
 * Latin character (AZERTY's comma on the US M key, Dvorak's apostrophe on Q) is a key of its own,
 * and taking its position would record a letter that lives elsewhere on this layout. Where Alt
 * picks a key's third character (Option on macOS, AltGr as Control+Alt on Windows) the character
 * says nothing about the key; on Linux Alt never changes it.
 */
function positionStandsForLetter(press: KeyPress, platform: string): boolean {
  const characters = [...press.key];
  if (characters.length !== 1) {
    return true;
  }
  if (/\p{L}/u.test(press.key) && !/\p{Script=Latin}/u.test(press.key)) {
    return true;
  }
  return press.altKey && platform !== "linux";
}

function keyName(press: KeyPress, platform: string): string | null {
  if (press.code.startsWith("Numpad")) {
    return null; // the global shortcut knows the main keys only
  }
  const meaning = meaningOf(press.key);
  if (meaning) {
    return meaning;
  }
  const position = positionOf(press.code);
  if (position === null) {
    return null;
  }
  if (/^[A-Z]$/.test(position)) {
    return positionStandsForLetter(press, platform) ? position : null;
  }
  // A digit key carries its digit shifted or not: Shift+1 reports "!" on US, AZERTY's 1 key "&".
  return position;
}

/**
 * "Control+Shift+K" for Control, Shift and K held together, the key named as the user's layout
 * names it. Modifiers come in the order Command, Control, Alt, Shift; a press without a modifier,
 * of a modifier alone, or of a key the global shortcut cannot use gives null.
 */
export function combinationOf(press: KeyPress, platform: string): string | null {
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
  const key = keyName(press, platform);
  return key !== null && VALID_KEY.test(key) ? [...modifiers, key].join("+") : null;
}

/** A combination as this platform names its keys: the Command modifier is Super on Linux. */
export function combinationText(combination: string, platform: string): string {
  if (platform !== "linux") {
    return combination;
  }
  return combination
    .split("+")
    .map((part) => (part === "Command" ? "Super" : part))
    .join("+");
}
