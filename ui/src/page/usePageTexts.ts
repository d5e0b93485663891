// The interface language and its texts: the edited choice, so a changed language shows before it
// is saved; the document's `lang` follows, for screen readers and hyphenation.

import { useEffect, useMemo } from "react";

import { languageCode, textTable, type TextTable } from "../texts";
import type { Settings, StateView } from "../types";

export interface PageTexts {
  language: string;
  t: TextTable;
}

export function usePageTexts(edited: Settings | null, view: StateView | null): PageTexts {
  const language = languageCode(
    edited?.ui_language ?? view?.settings?.ui_language,
    navigator.language ?? "",
  );
  const platform = view?.platform ?? "";
  const t = useMemo(() => textTable(language, platform), [language, platform]);

  useEffect(() => {
    document.documentElement.lang = language;
  }, [language]);

  return { language, t };
}
