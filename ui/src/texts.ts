// Picks the interface language and looks texts up in its table.

import { linuxTexts } from "./linuxTexts";
import { de, en, type PermissionStateName, type TextKey, type TextTable } from "./textTables";

export type { TextKey, TextTable } from "./textTables";

const TABLES: Record<string, TextTable> = { en, de };

/**
 * The language code of the page: the edited `ui_language`, or for "auto" (and an empty value)
 * German when the web view prefers a German tag, else English.
 */
export function languageCode(uiLanguage: unknown, preferred: string): string {
  if (typeof uiLanguage === "string" && uiLanguage !== "" && uiLanguage !== "auto") {
    return uiLanguage;
  }
  return preferred.toLowerCase().startsWith("de") ? "de" : "en";
}

const LINUX_TABLES: Record<string, TextTable> = {
  en: { ...en, ...linuxTexts.en },
  de: { ...de, ...linuxTexts.de },
};

/**
 * The table of a language code, English for a code without one; on Linux the texts about typing,
 * the clipboard and Wayland are those written for Linux.
 */
export function textTable(code: string, platform = ""): TextTable {
  const tables = platform === "linux" ? LINUX_TABLES : TABLES;
  return tables[code] ?? tables.en!;
}

/** Looks up a key that arrives as data (a delivery message, a plan name). */
export function lookup(table: TextTable, key: unknown): string | undefined {
  if (typeof key !== "string" || key === "permissionStates" || !Object.hasOwn(table, key)) {
    return undefined;
  }
  return table[key as TextKey];
}

/** The name of a permission state; any state the table does not know reads as "unknown". */
export function permissionName(table: TextTable, state: unknown): string {
  const states = table.permissionStates;
  if (typeof state === "string" && Object.hasOwn(states, state)) {
    return states[state as PermissionStateName];
  }
  return states.unknown;
}

// Day and short month as the platform's date formatting writes them, for the languages the page
// has tables for: a first call of that formatting makes the web process load its locale data,
// megabytes that stay for the program's life.
const RESET_DATE_FORMATS: Record<string, (day: number, month: number) => string> = {
  en: (day, month) =>
    `${["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"][month]} ${day}`,
  de: (day, month) =>
    `${day}. ${["Jan.", "Feb.", "März", "Apr.", "Mai", "Juni", "Juli", "Aug.", "Sept.", "Okt.", "Nov.", "Dez."][month]}`,
};

/** The allowance reset date as day and short month in the page's language; empty when absent. */
export function formatResetDate(resetAt: unknown, code: string): string {
  if (typeof resetAt !== "string" && typeof resetAt !== "number") {
    return "";
  }
  const date = new Date(resetAt);
  if (Number.isNaN(date.getTime())) {
    return "";
  }
  const known = RESET_DATE_FORMATS[code];
  if (known) {
    return known(date.getDate(), date.getMonth());
  }
  try {
    return new Intl.DateTimeFormat(code, { day: "numeric", month: "short" }).format(date);
  } catch {
    return RESET_DATE_FORMATS.en!(date.getDate(), date.getMonth());
  }
}
