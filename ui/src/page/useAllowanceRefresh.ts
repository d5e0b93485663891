// The allowance, kept fresh in the main window while connected and on screen. A hidden window asks
// nothing (the program sits in the tray all day); it catches up when it shows again.

import { useEffect } from "react";

import { housekeeping } from "./useCommandRunner";

export const QUOTA_REFRESH_MS = 30_000;

export function useAllowanceRefresh(connected: boolean): void {
  useEffect(() => {
    if (!connected) {
      return;
    }
    let timer: number | undefined;
    const refresh = () => void housekeeping("refresh_quota");
    const follow = () => {
      window.clearInterval(timer);
      timer = undefined;
      if (document.visibilityState !== "hidden") {
        timer = window.setInterval(refresh, QUOTA_REFRESH_MS);
      }
    };
    const onVisibility = () => {
      if (document.visibilityState === "visible") {
        refresh();
      }
      follow();
    };
    follow();
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [connected]);
}
