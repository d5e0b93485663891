// Texts that say which way of typing and which shortcut a Linux desktop session gives Voxlet, as
// the core reports them in `desktop`. Kept apart from the main tables, which hold the texts every
// platform shares.

export interface WaylandTexts {
  typingVirtualKeyboard: string;
  typingRemoteDesktop: string;
  typingNone: string;
  focusAtDelivery: string;
  shortcutPortal: string;
  shortcutPortalWaiting: string;
  shortcutBindings: string;
  shortcutPress: string;
  shortcutRelease: string;
  shortcutSway: string;
  shortcutGnome: string;
  gnomeName: string;
  gnomeCommand: string;
  gnomeShortcut: string;
}

export const waylandTexts: Record<"en" | "de", WaylandTexts> = {
  en: {
    typingVirtualKeyboard:
      "Voxlet types through a virtual keyboard of its own, so every character arrives whatever your keyboard layout.",
    typingRemoteDesktop:
      "Voxlet types through your desktop’s remote-desktop keyboard. The desktop asks once for your consent, and Voxlet keeps it for the next start.",
    typingNone:
      "This desktop lets no app type into others. Voxlet puts your text on the clipboard instead; paste it with Ctrl+V.",
    focusAtDelivery:
      "Wayland does not tell apps which window has the focus, so the text goes to the app you are in when it is ready.",
    shortcutPortal:
      "Your desktop runs the shortcut and may ask you to approve it. Change its keys in the desktop’s keyboard settings.",
    shortcutPortalWaiting: "Waiting for your desktop to approve the shortcut.",
    shortcutBindings:
      "This desktop lets no app listen for a shortcut. Bind these two commands to one key in its settings, and holding the key records:",
    shortcutPress: "On key press:",
    shortcutRelease: "On key release:",
    shortcutSway: "In the sway configuration:",
    shortcutGnome:
      "This version of GNOME lets no app listen for a shortcut. In Settings, open Keyboard, then View and Customize Shortcuts, then Custom Shortcuts, and add this one. GNOME runs it on the key press only, so one press starts recording and the next press stops it:",
    gnomeName: "Name:",
    gnomeCommand: "Command:",
    gnomeShortcut: "Shortcut:",
  },
  de: {
    typingVirtualKeyboard:
      "Voxlet tippt über eine eigene virtuelle Tastatur, sodass jedes Zeichen ankommt, mit jeder Tastaturbelegung.",
    typingRemoteDesktop:
      "Voxlet tippt über die Fernsteuerungs-Tastatur deines Desktops. Der Desktop fragt einmal nach deiner Zustimmung, und Voxlet behält sie für den nächsten Start.",
    typingNone:
      "Dieser Desktop lässt keine App in andere tippen. Voxlet legt deinen Text stattdessen in die Zwischenablage; füge ihn mit Strg+V ein.",
    focusAtDelivery:
      "Wayland verrät Apps nicht, welches Fenster den Fokus hat. Der Text geht deshalb an die App, in der du bist, wenn er fertig ist.",
    shortcutPortal:
      "Dein Desktop führt den Hotkey aus und fragt dich eventuell nach einer Freigabe. Die Tasten änderst du in den Tastatureinstellungen des Desktops.",
    shortcutPortalWaiting: "Warte auf die Freigabe des Hotkeys durch deinen Desktop.",
    shortcutBindings:
      "Dieser Desktop lässt keine App auf einen Hotkey hören. Lege in seinen Einstellungen diese beiden Befehle auf eine Taste; solange du sie hältst, wird aufgenommen:",
    shortcutPress: "Beim Drücken:",
    shortcutRelease: "Beim Loslassen:",
    shortcutSway: "In der sway-Konfiguration:",
    shortcutGnome:
      "Diese GNOME-Version lässt keine App auf einen Hotkey hören. Öffne in den Einstellungen „Tastatur“, dann „Tastenkürzel anzeigen und anpassen“, dann „Eigene Tastenkürzel“, und füge dieses hinzu. GNOME führt es nur beim Drücken aus: Ein Druck startet die Aufnahme, der nächste beendet sie:",
    gnomeName: "Name:",
    gnomeCommand: "Befehl:",
    gnomeShortcut: "Tastenkürzel:",
  },
};

export function waylandTextsFor(language: string): WaylandTexts {
  return language === "de" ? waylandTexts.de : waylandTexts.en;
}
