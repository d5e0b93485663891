// Permissions can change while the window is in the background (in the system's settings), so
// the main window asks again each time it comes back.

import { useEffect } from "react";

import type { PermissionState } from "../types";
import { housekeeping } from "./useCommandRunner";

export function usePermissionRecheck(take: (permissions: PermissionState) => void): void {
  useEffect(() => {
    let live = true;
    const check = () => {
      void housekeeping("get_permissions").then((answer) => {
        if (answer && typeof answer === "object" && live) {
          take(answer as PermissionState);
        }
      });
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") {
        check();
      }
    };
    window.addEventListener("focus", check);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      live = false;
      window.removeEventListener("focus", check);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [take]);
}
