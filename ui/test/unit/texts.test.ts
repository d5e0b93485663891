import { describe, expect, it } from "vitest";

import { linuxTexts } from "../../src/linuxTexts";
import { de, en } from "../../src/textTables";
import { formatResetDate, languageCode, lookup, permissionName, textTable } from "../../src/texts";

describe("text tables", () => {
  it("have the same keys in English and German, nested table included", () => {
    expect(Object.keys(de).sort()).toEqual(Object.keys(en).sort());
    expect(Object.keys(de.permissionStates).sort()).toEqual(
      Object.keys(en.permissionStates).sort(),
    );
    expect(Object.keys(en)).toHaveLength(129);
    for (const table of [en, de]) {
      for (const [key, text] of Object.entries(table)) {
        if (key !== "permissionStates") {
          expect(text, key).toMatch(/\S/);
        }
      }
    }
  });

  it("keep typographic apostrophes and ellipses", () => {
    expect(en.exhausted).toBe("You’ve used your audio allowance.");
    expect(en.capture).toBe("Press your combination…");
    expect(de.copying).toBe("Wird kopiert…");
    expect(Object.values(en).join(" ")).not.toMatch(/'|\.\.\./);
  });
});

describe("language choice", () => {
  it.each([
    ["auto", "de-AT", "de"],
    ["auto", "fr-FR", "en"],
    ["", "de", "de"],
    [undefined, "en-US", "en"],
    ["de", "en-US", "de"],
    ["en", "de-DE", "en"],
  ])("ui_language %s with the web view's %s gives %s", (setting, preferred, code) => {
    expect(languageCode(setting, preferred)).toBe(code);
  });

  it("falls back to the English table for a code without one", () => {
    expect(textTable("fr")).toBe(en);
    expect(textTable("de")).toBe(de);
    expect(textTable("fr", "linux").typingWayland).toBe(linuxTexts.en.typingWayland);
  });

  it("on Linux take the texts written for Linux, in both languages, and only those", () => {
    expect(Object.keys(linuxTexts.de).sort()).toEqual(Object.keys(linuxTexts.en).sort());
    for (const [code, base] of [["en", en], ["de", de]] as const) {
      const table = textTable(code, "linux");
      for (const [key, text] of Object.entries(table)) {
        const linux = (linuxTexts[code] as Record<string, string>)[key];
        expect(text, key).toBe(linux ?? base[key as keyof typeof base]);
      }
      expect(Object.values(linuxTexts[code]).join(" ")).not.toMatch(/Windows|macOS|Accessibility|Bedienungshilfen|'|\.\.\./);
    }
    expect(textTable("en", "windows")).toBe(en);
  });

  it("names unknown permission states as not checked", () => {
    expect(permissionName(en, "granted")).toBe("Allowed");
    expect(permissionName(en, "sideways")).toBe("Not checked");
    expect(permissionName(de, undefined)).toBe("Noch nicht geprüft");
  });

  it("looks up data keys only among the texts", () => {
    expect(lookup(en, "free")).toBe("Free");
    expect(lookup(en, "permissionStates")).toBeUndefined();
    expect(lookup(en, "toString")).toBeUndefined();
    expect(lookup(en, 3)).toBeUndefined();
  });

  it("formats the reset date as day and short month in the page's language", () => {
    expect(formatResetDate("2026-03-05T12:00:00Z", "en")).toBe("Mar 5");
    expect(formatResetDate("2026-03-05T12:00:00Z", "de")).toBe("5. März");
    expect(formatResetDate(undefined, "en")).toBe("");
    expect(formatResetDate("not a date", "en")).toBe("");
  });

  it("writes every day and month of both languages as the platform's date formatting does", () => {
    for (const code of ["en", "de"]) {
      const platform = new Intl.DateTimeFormat(code, { day: "numeric", month: "short" });
      for (let month = 0; month < 12; month++) {
        for (const day of [1, 9, 10, 28]) {
          const date = new Date(2026, month, day, 12);
          expect(formatResetDate(date.getTime(), code)).toBe(platform.format(date));
        }
      }
    }
    expect(formatResetDate("2026-03-05T12:00:00Z", "fr")).toBe("5 mars");
  });
});
