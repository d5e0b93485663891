import { useState, type KeyboardEvent } from "react";

import { isActive, phaseOf } from "../derive";
import { housekeeping, type RunCommand } from "../page/useCommandRunner";
import type { TextKey, TextTable } from "../texts";
import type { Settings, StateView } from "../types";
import { combinationOf, combinationText } from "./shortcutCapture";

const MODES: Array<[string, TextKey]> = [
  ["hold", "holdMode"],
  ["toggle", "toggleMode"],
];
const OUTPUTS: Array<[string, TextKey]> = [
  ["insert", "insert"],
  ["clipboard", "clipboard"],
  ["manual", "manual"],
  ["both", "both"],
];
// Each language in its own name, the same in every interface language.
const SPEAKING_LANGUAGES: Array<[string, string]> = [
  ["en", "English"],
  ["de", "Deutsch"],
  ["fr", "Français"],
  ["es", "Español"],
  ["it", "Italiano"],
  ["pt", "Português"],
  ["nl", "Nederlands"],
  ["pl", "Polski"],
  ["ja", "日本語"],
  ["zh", "中文"],
];
const INTERFACE_LANGUAGES: Array<[string, string]> = [
  ["auto", "System"],
  ["en", "English"],
  ["de", "Deutsch"],
];

/** The devices last listed, then the chosen one if the list lacks it; each name once. */
export function microphoneChoices(listed: string[], current: string): string[] {
  const names = [...listed, current].filter((name) => name !== "");
  return [...new Set(names)];
}

export function SettingsCard({
  t,
  view,
  edited: editedOrNone,
  setEdited,
  patchSnapshot,
  run,
  busy,
  showToast,
}: {
  t: TextTable;
  view: StateView;
  edited: Settings | null;
  setEdited: (settings: Settings) => void;
  patchSnapshot: (change: Partial<StateView>) => void;
  run: RunCommand;
  busy: boolean;
  showToast: (key: TextKey) => void;
}) {
  const [capturing, setCapturing] = useState(false);
  const [microphones, setMicrophones] = useState<string[]>([]);
  const edited = editedOrNone ?? view.settings;
  const disabled = isActive(phaseOf(view.dictation));
  const change = (member: keyof Settings, value: unknown) =>
    setEdited({ ...edited, [member]: value });

  const onShortcutKey = (event: KeyboardEvent<HTMLInputElement>) => {
    // Every key belongs to the combination being recorded, Tab included.
    event.preventDefault();
    event.stopPropagation();
    const field = event.currentTarget;
    if (event.key === "Escape") {
      field.blur();
      return;
    }
    const combination = combinationOf(event, view.platform);
    if (combination) {
      change("shortcut", combination);
      field.blur();
    }
  };

  const listMicrophones = async () => {
    const names = await housekeeping("list_microphones");
    if (Array.isArray(names)) {
      setMicrophones(names.filter((name): name is string => typeof name === "string"));
    }
  };

  const save = async () => {
    const saved = await run("save_settings", { settings: edited });
    if (saved && typeof saved === "object") {
      setEdited(saved as Settings);
      patchSnapshot({ settings: saved as Settings });
      showToast("saved");
    }
  };

  const select = (
    member: keyof Settings,
    label: string,
    options: Array<[string, string]>,
    extra: { onFocus?: () => void } = {},
  ) => (
    <div className="field">
      <label htmlFor={`setting-${String(member)}`}>{label}</label>
      <select
        id={`setting-${String(member)}`}
        value={String(edited[member] ?? "")}
        disabled={disabled}
        onChange={(event) => change(member, event.target.value)}
        {...extra}
      >
        {options.map(([value, text]) => (
          <option key={value} value={value}>
            {text}
          </option>
        ))}
      </select>
    </div>
  );

  const microphone = typeof edited.microphone === "string" ? edited.microphone : "";
  return (
    <section
      className="card settings-card"
      id="settings-card"
      tabIndex={-1}
      data-testid="settings-card"
      aria-labelledby="settings-heading"
    >
      <h2 id="settings-heading">{t.settings}</h2>
      <div className="field">
        <label htmlFor="setting-shortcut">{t.shortcut}</label>
        <input
          id="setting-shortcut"
          className={`shortcut-field${capturing ? " capturing" : ""}`}
          readOnly
          disabled={disabled}
          value={capturing ? t.capture : combinationText(edited.shortcut, view.platform)}
          aria-describedby="setting-shortcut-hint"
          onFocus={() => {
            setCapturing(true);
            void housekeeping("set_shortcut_capture", { active: true });
          }}
          onBlur={() => {
            setCapturing(false);
            void housekeeping("set_shortcut_capture", { active: false });
          }}
          onKeyDown={onShortcutKey}
        />
        <p className="note field-help" id="setting-shortcut-hint">
          {t.captureHint}
        </p>
      </div>
      {select("mode", t.mode, MODES.map(([value, key]) => [value, t[key]]))}
      {select("output", t.output, OUTPUTS.map(([value, key]) => [value, t[key]]))}
      {edited.output === "manual" && <p className="note field-help">{t.manualCopyHelp}</p>}
      {select("language", t.language, [["auto", t.auto], ...SPEAKING_LANGUAGES])}
      {select(
        "microphone",
        t.microphone,
        [["", t.defaultMic], ...microphoneChoices(microphones, microphone).map((name): [string, string] => [name, name])],
        { onFocus: () => void listMicrophones() },
      )}
      <label className="check">
        <input
          type="checkbox"
          checked={edited.sounds === true}
          disabled={disabled}
          onChange={(event) => change("sounds", event.target.checked)}
        />
        <span>{t.sounds}</span>
      </label>
      <label className="check">
        <input
          type="checkbox"
          checked={edited.autostart === true}
          disabled={disabled}
          onChange={(event) => change("autostart", event.target.checked)}
        />
        <span>{t.autostart}</span>
      </label>
      {select("ui_language", t.uiLanguage, INTERFACE_LANGUAGES)}
      <button
        type="button"
        className="primary wide"
        disabled={busy || disabled}
        onClick={() => void save()}
      >
        {t.save}
      </button>
    </section>
  );
}
