import { manualCopyWaiting, partlyInserted, phaseOf, phaseTextKey } from "./derive";
import { CheckIcon, CloseIcon, CopyIcon, GearIcon, MicIcon } from "./Icons";
import { LevelDisplay } from "./LevelDisplay";
import { housekeeping, useCommandRunner, type CommandRunner } from "./page/useCommandRunner";
import { usePageTexts } from "./page/usePageTexts";
import { useRecordingMeter, type RecordingMeter } from "./page/useRecordingMeter";
import { useSnapshot } from "./page/useSnapshot";
import type { TextTable } from "./texts";
import type { DictationSnapshot } from "./types";

export function OverlayView() {
  // No settings card here: the overlay's language follows each saved change.
  const { view, edited } = useSnapshot({ followSavedSettings: true });
  const runner = useCommandRunner();
  const meter = useRecordingMeter(view?.dictation);
  const { t } = usePageTexts(edited, view);
  const dictation: DictationSnapshot = view?.dictation ?? { phase: "idle" };
  return manualCopyWaiting(dictation) ? (
    <ManualCopy t={t} dictation={dictation} runner={runner} />
  ) : (
    <StatusBar t={t} phase={phaseOf(dictation)} meter={meter} partly={partlyInserted(dictation)} />
  );
}

const openSettings = () => void housekeeping("open_settings");

function StatusBar({
  t,
  phase,
  meter,
  partly,
}: {
  t: TextTable;
  phase: string;
  meter: RecordingMeter;
  partly: boolean;
}) {
  // An unknown phase looks like idle, as its text does.
  const phaseClass = phaseTextKey(phase) === "idle" ? "idle" : phase;
  const small =
    phase === "recording"
      ? `${meter.recordingSeconds}s`
      : phase === "error"
        ? t.retry
        : phase === "success" && partly
          ? t.overlayPartly
          : t.overlayHint;
  return (
    <button
      type="button"
      className={`overlay-bar ${phaseClass}`}
      aria-label={t.openSettings}
      title={t.openSettings}
      onClick={openSettings}
    >
      <span className="overlay-tile">
        {phase === "success" ? <CheckIcon size={22} /> : <MicIcon size={22} />}
      </span>
      <span className="overlay-text">
        <span className="overlay-phase" data-testid="phase">
          {t[phaseTextKey(phase)]}
        </span>
        <span className="overlay-small" data-testid="overlay-small">
          {small}
        </span>
      </span>
      <LevelDisplay
        level={meter.level}
        mode={
          phase === "recording"
            ? "active"
            : phase === "uploading" || phase === "transcribing"
              ? "thinking"
              : "flat"
        }
      />
      <span className="overlay-gear">
        <GearIcon size={18} />
      </span>
    </button>
  );
}

function ManualCopy({
  t,
  dictation,
  runner: { run, busy, errorLine },
}: {
  t: TextTable;
  dictation: DictationSnapshot;
  runner: CommandRunner;
}) {
  const resultId = dictation.id ?? "";
  return (
    <section className="overlay-result" data-testid="manual-copy">
      <div className="overlay-result-heading">
        <span className="overlay-ready">
          <CheckIcon size={18} />
          {t.manualReady}
        </span>
        <button
          type="button"
          className="icon-button"
          aria-label={t.openSettings}
          title={t.openSettings}
          onClick={openSettings}
        >
          <GearIcon size={18} />
        </button>
      </div>
      <p className="overlay-result-text" dir="auto" data-testid="manual-text">
        {dictation.text}
      </p>
      {errorLine ? (
        <p className="overlay-failed" role="alert">
          {t.manualCopyFailed}
        </p>
      ) : (
        <p className="overlay-hint">{t.manualCopyHint}</p>
      )}
      <div className="overlay-actions">
        <button
          type="button"
          className="primary overlay-copy"
          disabled={busy}
          onClick={() => void run("copy_result", { resultId })}
        >
          <CopyIcon size={16} />
          {busy ? t.copying : t.copy}
        </button>
        <button
          type="button"
          className="overlay-close"
          aria-label={t.dismissResult}
          disabled={busy}
          onClick={() => void run("dismiss_overlay_result", { resultId })}
        >
          <CloseIcon size={16} />
          {t.close}
        </button>
      </div>
    </section>
  );
}
