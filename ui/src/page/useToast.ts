// A short confirmation that goes away on its own.

import { useCallback, useEffect, useState } from "react";

import type { TextKey } from "../texts";

export const TOAST_MS = 2600;

export interface Toast {
  /** The key of the confirmation shown, so it follows a language switch while it shows. */
  toast: TextKey | "";
  showToast: (key: TextKey) => void;
}

export function useToast(): Toast {
  const [shown, setShown] = useState<{ toast: TextKey | ""; serial: number }>({
    toast: "",
    serial: 0,
  });

  // The serial counts toasts, so the same text shown twice keeps its full time.
  const showToast = useCallback(
    (toast: TextKey) => setShown((s) => ({ toast, serial: s.serial + 1 })),
    [],
  );

  useEffect(() => {
    if (!shown.toast) {
      return;
    }
    const timer = window.setTimeout(() => setShown((s) => ({ ...s, toast: "" })), TOAST_MS);
    return () => window.clearTimeout(timer);
  }, [shown.toast, shown.serial]);

  return { toast: shown.toast, showToast };
}
