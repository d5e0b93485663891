// Picks the interface language and looks texts up in its table.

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

/** The table of a language code; English for a code without one. */
export function textTable(code: string): TextTable {
  return TABLES[code] ?? en;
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

/** The allowance reset date as day and short month in the page's language; empty when absent. */
export function formatResetDate(resetAt: unknown, code: string): string {
  if (typeof resetAt !== "string" && typeof resetAt !== "number") {
    return "";
  }
  const date = new Date(resetAt);
  if (Number.isNaN(date.getTime())) {
    return "";
  }
  try {
    return new Intl.DateTimeFormat(code, { day: "numeric", month: "short" }).format(date);
  } catch {
    return new Intl.DateTimeFormat("en", { day: "numeric", month: "short" }).format(date);
  }
}
