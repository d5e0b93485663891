// Texts that say what Voxlet does on a Linux desktop, in place of those written for Windows and
// macOS. On X11 the shortcut and typing reach every app; a Wayland session keeps both from any
// app, so there the texts say what still works and how.

import type { TextTable } from "./textTables";

type LinuxTexts = Pick<
  TextTable,
  "typingPermissionOther" | "typingWayland" | "clipboardPermissionBody" | "portalPermissionBody" | "wayland"
>;

export const linuxTexts: Record<"en" | "de", LinuxTexts> = {
  en: {
    typingPermissionOther:
      "On X11, Voxlet types into the window that had the focus when you started, whatever your keyboard layout. If the focus moves meanwhile, or an app keeps the keyboard to itself, your text waits here to copy.",
    typingWayland:
      "On Wayland, Voxlet can type only into apps that run through XWayland; other apps do not receive its keys. Use clipboard mode and paste with Ctrl+V.",
    clipboardPermissionBody:
      "Copying text needs no permission. Clipboard mode replaces your clipboard only when delivering a result; a clipboard manager keeps it after Voxlet quits.",
    portalPermissionBody:
      "Wayland lets no app listen for a shortcut across the desktop. In your desktop’s keyboard settings, bind a shortcut to the command voxlet --toggle: it starts and stops a dictation. The recording button works too.",
    wayland:
      "On Wayland, Voxlet types only into apps that run through XWayland. Choose clipboard output to paste into the others.",
  },
  de: {
    typingPermissionOther:
      "Unter X11 tippt Voxlet in das Fenster, das beim Start den Fokus hatte, mit jeder Tastaturbelegung. Wechselt der Fokus inzwischen oder behält eine App die Tastatur für sich, wartet dein Text hier zum Kopieren.",
    typingWayland:
      "Unter Wayland kann Voxlet nur in Apps tippen, die über XWayland laufen; andere Apps erhalten seine Tasten nicht. Nutze den Kopiermodus und füge mit Strg+V ein.",
    clipboardPermissionBody:
      "Zum Kopieren ist keine Freigabe nötig. Der Kopiermodus ersetzt die Zwischenablage nur bei einem Ergebnis; ein Zwischenablage-Manager behält sie, nachdem Voxlet beendet ist.",
    portalPermissionBody:
      "Unter Wayland darf keine App einen Hotkey für den ganzen Desktop belegen. Lege in den Tastatureinstellungen deines Desktops einen Hotkey für den Befehl voxlet --toggle an: Er startet und beendet ein Diktat. Die Aufnahmetaste funktioniert ebenfalls.",
    wayland:
      "Unter Wayland tippt Voxlet nur in Apps, die über XWayland laufen. Wähle die Ausgabe in die Zwischenablage, um in andere Apps einzufügen.",
  },
};
