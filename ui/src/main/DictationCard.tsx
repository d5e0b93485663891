import { desktopOf } from "../cards/desktopPaths";
import { combinationText } from "../cards/shortcutCapture";
import { isActive, isExhausted, phaseOf, phaseTextKey, shortcutCaps } from "../derive";
import { LevelDisplay } from "../LevelDisplay";
import type { RunCommand } from "../page/useCommandRunner";
import type { Hold } from "../page/useHold";
import type { TextTable } from "../texts";
import type { Settings, StateView } from "../types";
import { RecordButton } from "./RecordButton";

export function DictationCard({
  t,
  view,
  edited,
  run,
  busy,
  hold,
  level,
  recordingSeconds,
}: {
  t: TextTable;
  view: StateView;
  edited: Settings | null;
  run: RunCommand;
  busy: boolean;
  hold: Hold;
  level: number;
  recordingSeconds: number;
}) {
  // The edited mode, so the card follows a changed mode before it is saved.
  const toggle = edited?.mode === "toggle";
  const phase = phaseOf(view.dictation);
  const active = isActive(phase);
  const recording = phase === "recording";
  const quota = view.account?.quota;
  const maxSeconds =
    typeof view.dictation.max_seconds === "number" ? view.dictation.max_seconds : 120;
  const shortcut = view.shortcut?.available
    ? view.shortcut.description
    : (edited?.shortcut ?? "");
  return (
    <section className="card dictation-card" aria-label="Dictation">
      <div className="status-row">
        <span className={`phase-dot phase-${phase}`} aria-hidden="true" />
        <span className="phase-text" role="status" data-testid="phase">
          {t[phaseTextKey(phase)]}
        </span>
        {recording && (
          <span className="recording-time" data-testid="recording-time">
            {recordingSeconds}s / {maxSeconds}s
          </span>
        )}
      </div>
      <LevelDisplay
        level={level}
        mode={recording ? "active" : phase === "transcribing" ? "thinking" : "flat"}
      />
      {isExhausted(quota) && !active ? (
        <div className="limit-card" data-testid="limit-card">
          <h3>{t.exhausted}</h3>
          <p>{t.exhaustedBody}</p>
          {quota?.plan === "free" && <p>{t.premiumHours}</p>}
          <button
            type="button"
            className="primary"
            onClick={() => void run("open_page", { page: "plans" })}
          >
            {t.plans}
          </button>
        </div>
      ) : (
        <div className="record-controls">
          <RecordButton t={t} view={view} toggle={toggle} run={run} busy={busy} hold={hold} />
          <div className="key-caps" role="img" aria-label={combinationText(shortcut, view.platform)}>
            {shortcutCaps(shortcut, view.platform).map((part, i) => (
              <kbd key={i}>{part}</kbd>
            ))}
          </div>
          <p className="mode-hint">{toggle ? t.toggleHint : t.holdHint}</p>
          <p className="hint">{t.hint}</p>
          <p className="hint">{t.limit}</p>
        </div>
      )}
      {active && (
        <button
          type="button"
          className="text-button cancel-button"
          onClick={() => void run("cancel_dictation")}
        >
          {t.cancel}
        </button>
      )}
      {!view.shortcut?.available && (
        <p className="note" data-testid="shortcut-unavailable">
          {t.shortcutUnavailable} {view.shortcut?.description ?? ""}
        </p>
      )}
      {/* A core that names the session's ways has them on the setup card instead. */}
      {!view.shortcut?.available && view.wayland && !desktopOf(view) && <p className="note">{t.wayland}</p>}
    </section>
  );
}
