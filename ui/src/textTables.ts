// Every word the main window and the overlay show, in English and German, looked up by key.
// Texts stay exactly as written: typographic apostrophes and ellipses included.

export type PermissionStateName =
  | "unknown"
  | "not_determined"
  | "granted"
  | "available"
  | "not_granted"
  | "denied"
  | "restricted"
  | "unavailable"
  | "manual";

export interface TextTable {
  tag: string;
  deviceSetup: string;
  deviceReady: string;
  setupNeeded: string;
  reviewSetup: string;
  hideSetup: string;
  beforePermissionSetup: string;
  permissionsIntro: string;
  permissionsAfterLogin: string;
  microphonePermissionBody: string;
  microphoneTestBody: string;
  typingPermission: string;
  typingWayland: string;
  typingPermissionBody: string;
  typingPermissionOther: string;
  clipboardPermissionBody: string;
  permissionRepair: string;
  managedPermission: string;
  allowMicrophone: string;
  testMicrophone: string;
  enableTyping: string;
  useClipboard: string;
  useManual: string;
  manual: string;
  manualReady: string;
  manualCopyHint: string;
  manualCopyHelp: string;
  manual_copy: string;
  manual_closed: string;
  manualCopyFailed: string;
  copying: string;
  close: string;
  dismissResult: string;
  checkPermissions: string;
  checking: string;
  portalPermissionBody: string;
  enableShortcut: string;
  diagnosticsPrivacy: string;
  title: string;
  subtitle: string;
  browser: string;
  login: string;
  private: string;
  hold: string;
  toggle: string;
  stop: string;
  connecting: string;
  uploading: string;
  openSettings: string;
  overlayHint: string;
  recording: string;
  transcribing: string;
  success: string;
  idle: string;
  hint: string;
  holdHint: string;
  toggleHint: string;
  cancel: string;
  settings: string;
  shortcut: string;
  capture: string;
  captureHint: string;
  mode: string;
  holdMode: string;
  toggleMode: string;
  output: string;
  insert: string;
  clipboard: string;
  both: string;
  language: string;
  auto: string;
  microphone: string;
  defaultMic: string;
  sounds: string;
  autostart: string;
  uiLanguage: string;
  save: string;
  saved: string;
  quota: string;
  shared: string;
  remaining: string;
  reset: string;
  free: string;
  premium: string;
  api: string;
  plans: string;
  exhausted: string;
  exhaustedBody: string;
  premiumHours: string;
  copy: string;
  copied: string;
  clear: string;
  last: string;
  noHistory: string;
  inserted: string;
  clipboardDone: string;
  focus_changed: string;
  permission_required: string;
  insertion_failed: string;
  partly_inserted: string;
  partlyInsertedCopied: string;
  overlayPartly: string;
  clipboard_required: string;
  clipboard_failed: string;
  recovered: string;
  ready: string;
  signout: string;
  manage: string;
  privacy: string;
  preview: string;
  service: string;
  refresh: string;
  pending: string;
  recover: string;
  discard: string;
  permission: string;
  accessibility: string;
  wayland: string;
  shortcutUnavailable: string;
  limit: string;
  background: string;
  retry: string;
  errorTitle: string;
  setup: string;
  setupBody: string;
  start: string;
  quit: string;
  quitHint: string;
  permissionStates: Record<PermissionStateName, string>;
}

export type TextKey = Exclude<keyof TextTable, "permissionStates">;

export const en: TextTable = {
  tag: "DESKTOP PREVIEW",
  deviceSetup: "Set up your microphone & typing",
  deviceReady: "Ready",
  setupNeeded: "Review setup",
  reviewSetup: "Review device setup",
  hideSetup: "Hide setup details",
  beforePermissionSetup: "After connecting, we’ll help you allow your microphone and optionally enable typing into other apps. Copy/paste is also available.",
  permissionsIntro: "You choose when to grant access. Recording starts only when you press your shortcut or recording button.",
  permissionsAfterLogin: "Connect your account below, then enable the access you want to use.",
  microphonePermissionBody: "macOS asks for microphone access. This setup step requests permission without recording or uploading audio.",
  microphoneTestBody: "Test the selected microphone locally. This briefly opens the input and discards all samples; nothing is uploaded or billed.",
  typingPermission: "Type into other apps",
  typingWayland: "On Wayland, use clipboard mode and paste into the destination app. Automatic typing is not available.",
  typingPermissionBody: "Optional Accessibility access lets Voxlet insert your words. We request it here, never repeatedly after dictation.",
  typingPermissionOther: "Text insertion depends on your desktop and the destination app. On Windows, elevated or protected apps may block it. Use copy/paste if insertion is unavailable.",
  clipboardPermissionBody: "Copying text does not require macOS Accessibility access. Clipboard mode replaces your clipboard only when delivering a result. Company policies may restrict clipboard access too.",
  permissionRepair: "After updating, quit old copies and open the current app from Applications. If access is enabled but typing still fails, remove the obsolete Accessibility entry and enable the current app, then restart it. Ask your IT administrator if company policy blocks this.",
  managedPermission: "Your system reports restricted access. A company or parental-control policy may require administrator help; the app cannot override it.",
  allowMicrophone: "Allow microphone",
  testMicrophone: "Test microphone",
  enableTyping: "Enable text insertion",
  useClipboard: "Use clipboard mode",
  useManual: "Copy results manually",
  manual: "Show result · copy manually",
  manualReady: "Ready to copy",
  manualCopyHint: "Copy when you’re ready. This window stays until you copy or close it.",
  manualCopyHelp: "The result stays in the small window. Nothing is typed or copied automatically; click Copy text to copy and close it.",
  manual_copy: "Your result is waiting in the small window. Copy or close it before the next dictation.",
  manual_closed: "The small window is closed. Your text remains here for copying.",
  manualCopyFailed: "Could not copy. Your text is still here. Try again, or open the app to select it.",
  copying: "Copying…",
  close: "Close",
  dismissResult: "Close result without copying",
  checkPermissions: "Check permissions again",
  checking: "Checking…",
  portalPermissionBody: "Your Wayland desktop will ask you to approve a global shortcut. The app remembers setup and reconnects at startup; the desktop may require renewed approval. The recording button works without a shortcut.",
  enableShortcut: "Enable system shortcut",
  diagnosticsPrivacy: "Technical diagnostics include OS, app version, outcomes and timings. No dictation, clipboard contents or other app names enter analytics.",
  title: "Your voice. Right here.",
  subtitle: "Less typing. More flow.",
  browser: "Continue in your browser…",
  login: "Sign in or create a free account in your browser. You only need to connect this computer once.",
  private: "Your sign-in stays in your system credential store.",
  hold: "Hold to dictate",
  toggle: "Start dictating",
  stop: "Stop & transcribe",
  connecting: "Getting ready…",
  uploading: "Sending your dictation…",
  openSettings: "Open settings",
  overlayHint: "Click for settings",
  recording: "Listening",
  transcribing: "Turning words into text…",
  success: "Your words are ready",
  idle: "Ready when you are",
  hint: "Place your cursor in a text field, then use your shortcut.",
  holdHint: "Hold to speak. Release to insert.",
  toggleHint: "Press once to speak. Press again to finish.",
  cancel: "Cancel",
  settings: "Make it yours",
  shortcut: "Your shortcut",
  capture: "Press your combination…",
  captureHint: "Select the field and press your combination. Escape leaves it unchanged.",
  mode: "Recording mode",
  holdMode: "Hold to talk",
  toggleMode: "Press to start / stop",
  output: "Where your words go",
  insert: "Insert into the active app",
  clipboard: "Copy to clipboard",
  both: "Insert and copy",
  language: "Speaking language",
  auto: "Detect automatically",
  microphone: "Microphone",
  defaultMic: "System default",
  sounds: "Play start and stop sounds",
  autostart: "Start when I sign in to this computer",
  uiLanguage: "App language",
  save: "Save preferences",
  saved: "Preferences saved",
  quota: "Audio allowance",
  shared: "Shared with API & MCP · no paid overage",
  remaining: "remaining",
  reset: "Resets",
  free: "Free",
  premium: "Premium",
  api: "API Plan",
  plans: "See Premium plans",
  exhausted: "You’ve used your audio allowance.",
  exhaustedBody: "Your words can wait for the next reset, or you can unlock more time with Premium.",
  premiumHours: "Premium includes 15 audio hours per month.",
  copy: "Copy text",
  copied: "Copied",
  clear: "Clear",
  last: "Your last dictation",
  noHistory: "Kept here for this session. No local transcript history.",
  inserted: "Inserted into your app.",
  clipboardDone: "Copied to your clipboard.",
  focus_changed: "Your active window changed. Your text is here to copy.",
  permission_required: "Text insertion needs permission. Allow Accessibility access, or copy your text.",
  insertion_failed: "The destination app blocked text insertion. Your text is ready to copy. Review device setup or use copy/paste, especially for protected apps or managed computers.",
  partly_inserted: "Only part of your text reached your app. The whole text is here to copy.",
  partlyInsertedCopied: "Only part of your text reached your app. The whole text is on your clipboard.",
  overlayPartly: "Only part reached your app",
  clipboard_required: "On this Wayland desktop, copy the text and paste it into your app.",
  clipboard_failed: "Clipboard access failed. Your text is still here.",
  recovered: "Recovered without using any extra time. Copy it into your app.",
  ready: "Copy your text into the app of your choice.",
  signout: "Sign out",
  manage: "Manage connected computers",
  privacy: "Privacy",
  preview: "Interactive UI preview · no microphone, login or transcription service is used.",
  service: "The dictation service is temporarily unavailable. You can refresh its status and try again.",
  refresh: "Refresh status",
  pending: "A recording is waiting for its result.",
  recover: "Recover last result",
  discard: "Discard",
  permission: "Open microphone settings",
  accessibility: "Open Accessibility settings",
  wayland: "Wayland uses your system’s shortcut permission dialog. Automatic text insertion is unavailable; use clipboard output. Some desktops do not provide global shortcuts.",
  shortcutUnavailable: "Global shortcut unavailable. You can still use the recording button.",
  limit: "Up to 2 minutes per dictation",
  background: "Closing this window keeps the app in your menu bar or system tray.",
  retry: "Try again",
  errorTitle: "Let’s get you back to dictating",
  setup: "Start with a thought.",
  setupBody: "Talk to your editor, email or terminal. No speaker labels. No timestamps. Just your words.",
  start: "Connect & get started",
  quit: "Quit Voxlet",
  quitHint: "Quit from the tray menu to stop the background app.",
  permissionStates: {
    unknown: "Not checked",
    not_determined: "Not enabled yet",
    granted: "Allowed",
    available: "Available",
    not_granted: "Not enabled",
    denied: "Access denied",
    restricted: "Restricted by system",
    unavailable: "Input unavailable",
    manual: "Manual paste",
  },
};

export const de: TextTable = {
  tag: "DESKTOP-VORSCHAU",
  deviceSetup: "Mikrofon und Texteingabe einrichten",
  deviceReady: "Bereit",
  setupNeeded: "Einrichtung prüfen",
  reviewSetup: "Geräteeinrichtung öffnen",
  hideSetup: "Einrichtung ausblenden",
  beforePermissionSetup: "Nach dem Verbinden richten wir Mikrofon und optional die Texteingabe in andere Apps ein. Kopieren und Einfügen ist ebenfalls möglich.",
  permissionsIntro: "Du entscheidest über die Freigaben. Eine Aufnahme startet nur mit deinem Hotkey oder der Aufnahmetaste.",
  permissionsAfterLogin: "Verbinde zuerst unten dein Konto und aktiviere dann die gewünschten Funktionen.",
  microphonePermissionBody: "macOS fragt nach Mikrofonzugriff. Dieser Schritt fragt die Freigabe ab, ohne Audio aufzunehmen oder hochzuladen.",
  microphoneTestBody: "Teste das gewählte Mikrofon lokal. Der Eingang öffnet sich kurz; alle Audiodaten werden verworfen. Es wird nichts hochgeladen oder abgerechnet.",
  typingPermission: "In andere Apps schreiben",
  typingWayland: "Unter Wayland nutzt du den Kopiermodus und fügst den Text selbst in die Ziel-App ein. Automatisches Tippen ist nicht verfügbar.",
  typingPermissionBody: "Die optionale Bedienungshilfen-Freigabe erlaubt das Einfügen deines Textes. Wir fragen hier danach und nicht wiederholt nach jedem Diktat.",
  typingPermissionOther: "Die Texteingabe hängt vom Desktop und der Ziel-App ab. Unter Windows können erhöhte oder geschützte Apps sie blockieren. Nutze dann Kopieren und Einfügen.",
  clipboardPermissionBody: "Zum Kopieren ist unter macOS keine Bedienungshilfen-Freigabe nötig. Der Kopiermodus ersetzt die Zwischenablage nur bei einem Ergebnis. Firmenrichtlinien können auch die Zwischenablage einschränken.",
  permissionRepair: "Nach einem Update alte App-Kopien beenden und die aktuelle App aus Programme öffnen. Falls die Freigabe aktiv ist und Tippen trotzdem scheitert: den veralteten Bedienungshilfen-Eintrag entfernen, die aktuelle App freigeben und neu starten. Bei Firmenrichtlinien hilft die IT.",
  managedPermission: "Das System meldet eingeschränkten Zugriff. Firmen- oder Kinderschutzrichtlinien können Hilfe durch einen Administrator erfordern; die App kann sie nicht umgehen.",
  allowMicrophone: "Mikrofon freigeben",
  testMicrophone: "Mikrofon testen",
  enableTyping: "Texteingabe freigeben",
  useClipboard: "Kopiermodus verwenden",
  useManual: "Ergebnisse manuell kopieren",
  manual: "Ergebnis anzeigen · selbst kopieren",
  manualReady: "Bereit zum Kopieren",
  manualCopyHint: "Kopiere, wenn du bereit bist. Das Fenster bleibt bis zum Kopieren oder Schließen.",
  manualCopyHelp: "Das Ergebnis bleibt im kleinen Fenster. Es wird nichts automatisch getippt oder kopiert. „Text kopieren“ kopiert den Text und schließt das Fenster.",
  manual_copy: "Dein Ergebnis wartet im kleinen Fenster. Kopiere oder schließe es vor dem nächsten Diktat.",
  manual_closed: "Das kleine Fenster ist geschlossen. Dein Text bleibt hier zum Kopieren.",
  manualCopyFailed: "Kopieren fehlgeschlagen. Dein Text bleibt hier. Versuche es erneut oder öffne die App, um ihn auszuwählen.",
  copying: "Wird kopiert…",
  close: "Schließen",
  dismissResult: "Ergebnis ohne Kopieren schließen",
  checkPermissions: "Freigaben erneut prüfen",
  checking: "Wird geprüft…",
  portalPermissionBody: "Dein Wayland-Desktop fragt nach einer Freigabe für den globalen Hotkey. Die App merkt sich die Einrichtung und verbindet ihn beim Start erneut; der Desktop kann nochmals eine Freigabe verlangen. Die Aufnahmetaste funktioniert auch ohne Hotkey.",
  enableShortcut: "System-Hotkey aktivieren",
  diagnosticsPrivacy: "Technische Diagnose umfasst Betriebssystem, App-Version, Ergebnisse und Laufzeiten. Keine Diktate, Clipboard-Inhalte oder Namen anderer Apps gelangen in Analytics.",
  title: "Deine Stimme. Direkt hier.",
  subtitle: "Weniger tippen. Mehr im Fluss.",
  browser: "Im Browser fortfahren…",
  login: "Melde dich im Browser an oder erstelle ein kostenloses Konto. Du musst diesen Computer nur einmal verbinden.",
  private: "Deine Anmeldung bleibt im Zugangsdaten-Speicher deines Systems.",
  hold: "Zum Diktieren halten",
  toggle: "Diktat starten",
  stop: "Beenden & transkribieren",
  connecting: "Wird vorbereitet…",
  uploading: "Diktat wird gesendet…",
  openSettings: "Einstellungen öffnen",
  overlayHint: "Klicken für Einstellungen",
  recording: "Ich höre zu",
  transcribing: "Deine Worte werden zu Text…",
  success: "Dein Text ist bereit",
  idle: "Bereit, wenn du es bist",
  hint: "Setze den Cursor in ein Textfeld und nutze dann deinen Hotkey.",
  holdHint: "Zum Sprechen halten. Zum Einfügen loslassen.",
  toggleHint: "Einmal drücken zum Sprechen. Erneut drücken zum Beenden.",
  cancel: "Abbrechen",
  settings: "So, wie du arbeitest",
  shortcut: "Dein Hotkey",
  capture: "Tastenkombination drücken…",
  captureHint: "Wähle das Feld aus und drücke deine Kombination. Escape verlässt es unverändert.",
  mode: "Aufnahmemodus",
  holdMode: "Zum Sprechen halten",
  toggleMode: "Drücken zum Starten / Stoppen",
  output: "Wohin dein Text geht",
  insert: "In die aktive App einfügen",
  clipboard: "In die Zwischenablage kopieren",
  both: "Einfügen und kopieren",
  language: "Gesprochene Sprache",
  auto: "Automatisch erkennen",
  microphone: "Mikrofon",
  defaultMic: "Systemstandard",
  sounds: "Start- und Stoppton abspielen",
  autostart: "Mit der Anmeldung am Computer starten",
  uiLanguage: "Sprache der App",
  save: "Einstellungen speichern",
  saved: "Einstellungen gespeichert",
  quota: "Audiokontingent",
  shared: "Gemeinsam mit API & MCP · kein bezahlter Mehrverbrauch",
  remaining: "übrig",
  reset: "Zurückgesetzt am",
  free: "Free",
  premium: "Premium",
  api: "API-Plan",
  plans: "Premium ansehen",
  exhausted: "Dein Audiokontingent ist aufgebraucht.",
  exhaustedBody: "Beim nächsten Zurücksetzen kannst du wieder diktieren. Mit Premium bekommst du mehr Zeit.",
  premiumHours: "Premium enthält 15 Audiostunden pro Monat.",
  copy: "Text kopieren",
  copied: "Kopiert",
  clear: "Löschen",
  last: "Dein letztes Diktat",
  noHistory: "Nur für diese Sitzung. Kein lokaler Transkriptverlauf.",
  inserted: "In deine App eingefügt.",
  clipboardDone: "In die Zwischenablage kopiert.",
  focus_changed: "Dein aktives Fenster hat sich geändert. Du kannst den Text hier kopieren.",
  permission_required: "Zum Einfügen fehlt eine Berechtigung. Erlaube den Zugriff unter Bedienungshilfen oder kopiere deinen Text.",
  insertion_failed: "Die Ziel-App hat die Texteingabe blockiert. Dein Text ist zum Kopieren bereit. Prüfe die Einrichtung oder nutze Kopieren und Einfügen, besonders bei geschützten Apps und Firmenrechnern.",
  partly_inserted: "Nur ein Teil deines Texts ist in deiner App angekommen. Der ganze Text ist hier zum Kopieren bereit.",
  partlyInsertedCopied: "Nur ein Teil deines Texts ist in deiner App angekommen. Der ganze Text ist in der Zwischenablage.",
  overlayPartly: "Nur ein Teil kam in der App an",
  clipboard_required: "Unter Wayland kopierst du den Text und fügst ihn selbst in deine App ein.",
  clipboard_failed: "Kein Zugriff auf die Zwischenablage. Dein Text ist weiterhin hier.",
  recovered: "Ohne weiteren Zeitverbrauch wiederhergestellt. Kopiere den Text in deine App.",
  ready: "Kopiere den Text in die App deiner Wahl.",
  signout: "Abmelden",
  manage: "Verbundene Computer verwalten",
  privacy: "Datenschutz",
  preview: "Interaktive UI-Vorschau · ohne Mikrofon, Anmeldung oder Transkriptionsdienst.",
  service: "Der Diktierdienst ist vorübergehend nicht verfügbar. Aktualisiere den Status und versuche es erneut.",
  refresh: "Status aktualisieren",
  pending: "Eine Aufnahme wartet noch auf ihr Ergebnis.",
  recover: "Letztes Ergebnis abrufen",
  discard: "Verwerfen",
  permission: "Mikrofoneinstellungen öffnen",
  accessibility: "Bedienungshilfen öffnen",
  wayland: "Wayland fragt über den Systemdialog nach dem Hotkey. Automatisches Einfügen ist nicht verfügbar; nutze die Zwischenablage. Einige Desktops unterstützen keine globalen Hotkeys.",
  shortcutUnavailable: "Globaler Hotkey nicht verfügbar. Du kannst weiterhin den Aufnahmebutton nutzen.",
  limit: "Bis zu 2 Minuten pro Diktat",
  background: "Beim Schließen läuft die App in der Menüleiste oder im System-Tray weiter.",
  retry: "Erneut versuchen",
  errorTitle: "Zurück zum Diktieren",
  setup: "Fang mit einem Gedanken an.",
  setupBody: "Sprich in deinen Editor, deine E-Mail oder dein Terminal. Keine Sprecherlabels. Keine Zeitstempel. Einfach deine Worte.",
  start: "Verbinden & loslegen",
  quit: "Voxlet beenden",
  quitHint: "Über das Tray-Menü beendest du die Hintergrund-App.",
  permissionStates: {
    unknown: "Noch nicht geprüft",
    not_determined: "Noch nicht freigegeben",
    granted: "Erlaubt",
    available: "Verfügbar",
    not_granted: "Nicht freigegeben",
    denied: "Zugriff abgelehnt",
    restricted: "Vom System eingeschränkt",
    unavailable: "Eingang nicht verfügbar",
    manual: "Manuell einfügen",
  },
};
