import { manualCopyWaiting, phaseOf, phaseTextKey } from "./derive";
import { CheckIcon, CloseIcon, CopyIcon, GearIcon, MicIcon } from "./Icons";
import { LevelDisplay } from "./LevelDisplay";
import type { Page } from "./usePage";
import type { DictationSnapshot } from "./types";

export function OverlayView({ page }: { page: Page }) {
  const dictation: DictationSnapshot = page.snapshot?.dictation ?? { phase: "idle" };
  return manualCopyWaiting(dictation) ? (
    <ManualCopy page={page} dictation={dictation} />
  ) : (
    <StatusBar page={page} phase={phaseOf(dictation)} />
  );
}

const openSettings = (page: Page) => void page.housekeeping("open_settings");

function StatusBar({ page, phase }: { page: Page; phase: string }) {
  const { t } = page;
  // An unknown phase looks like idle, as its text does.
  const phaseClass = phaseTextKey(phase) === "idle" ? "idle" : phase;
  const small =
    phase === "recording" ? `${page.recordingSeconds}s` : phase === "error" ? t.retry : t.overlayHint;
  return (
    <button
      type="button"
      className={`overlay-bar ${phaseClass}`}
      aria-label={t.openSettings}
      title={t.openSettings}
      onClick={() => openSettings(page)}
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
        level={page.level}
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

function ManualCopy({ page, dictation }: { page: Page; dictation: DictationSnapshot }) {
  const { t } = page;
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
          onClick={() => openSettings(page)}
        >
          <GearIcon size={18} />
        </button>
      </div>
      <p className="overlay-result-text" dir="auto" data-testid="manual-text">
        {dictation.text}
      </p>
      {page.errorLine ? (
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
          disabled={page.busy}
          onClick={() => void page.run("copy_result", { resultId })}
        >
          <CopyIcon size={16} />
          {page.busy ? t.copying : t.copy}
        </button>
        <button
          type="button"
          className="overlay-close"
          aria-label={t.dismissResult}
          disabled={page.busy}
          onClick={() => void page.run("dismiss_overlay_result", { resultId })}
        >
          <CloseIcon size={16} />
          {t.close}
        </button>
      </div>
    </section>
  );
}
