import { useCallback, useEffect } from "react";

import { inPreview, listen } from "./bridge";
import { SettingsCard } from "./cards/SettingsCard";
import { SetupCard } from "./cards/SetupCard";
import { WelcomeCard } from "./cards/WelcomeCard";
import { isActive, phaseOf } from "./derive";
import { EVENTS } from "./events";
import { CheckIcon } from "./Icons";
import { DictationCard } from "./main/DictationCard";
import { ErrorNotice } from "./main/ErrorNotice";
import { Footer } from "./main/Footer";
import { Header } from "./main/Header";
import { PendingNotice } from "./main/PendingNotice";
import { QuotaCard } from "./main/QuotaCard";
import { ResultCard } from "./main/ResultCard";
import { useAllowanceRefresh } from "./page/useAllowanceRefresh";
import { useCommandRunner } from "./page/useCommandRunner";
import { useHold } from "./page/useHold";
import { usePageTexts } from "./page/usePageTexts";
import { usePermissionRecheck } from "./page/usePermissionRecheck";
import { useRecordingMeter } from "./page/useRecordingMeter";
import { useSnapshot } from "./page/useSnapshot";
import { useToast } from "./page/useToast";
import type { PermissionState } from "./types";

const reducedMotion = () => window.matchMedia?.("(prefers-reduced-motion: reduce)").matches ?? false;

/** Brings the card that `open-settings` asks for into view and gives it the focus. */
function revealSettings(): void {
  const target =
    document.querySelector<HTMLElement>('[data-needs-setup="true"]') ??
    document.getElementById("settings-card");
  if (!target) {
    return;
  }
  target.scrollIntoView?.({ behavior: reducedMotion() ? "auto" : "smooth", block: "center" });
  target.focus({ preventScroll: true });
}

export function MainView() {
  const { view, edited, startFailed, reload, patchSnapshot, setEdited } = useSnapshot({
    followSavedSettings: false,
  });
  const { run, busy, errorLine } = useCommandRunner();
  const { level, recordingSeconds } = useRecordingMeter(view?.dictation);
  const { language, t } = usePageTexts(edited, view);
  const stop = useCallback(() => void run("stop_dictation"), [run]);
  const hold = useHold(stop);
  const { toast, showToast } = useToast();
  const takePermissions = useCallback(
    (permissions: PermissionState) => patchSnapshot({ permissions }),
    [patchSnapshot],
  );
  usePermissionRecheck(takePermissions);
  const connected = view?.account?.connected === true;
  useAllowanceRefresh(connected);
  // The program brings the window forward, then asks for the settings.
  useEffect(() => listen(EVENTS.openSettings, revealSettings), []);

  if (!view) {
    return (
      <main className="loading" data-testid="loading">
        <span className="brand-mark large" aria-hidden="true" />
        <p role="status">
          {startFailed ? "Could not start the app. Close and reopen Voxlet." : "Opening Voxlet…"}
        </p>
      </main>
    );
  }

  const active = isActive(phaseOf(view.dictation));
  const quota = view.account?.quota;
  const last = view.last;
  return (
    <>
      {inPreview && (
        <div className="preview-banner" data-testid="preview-banner">
          {t.preview}
        </div>
      )}
      <div className="page">
        <Header t={t} view={view} run={run} busy={busy} />
        <div className="heading">
          <h1>{t.title}</h1>
          <p>{t.subtitle}</p>
        </div>
        <ErrorNotice t={t} view={view} run={run} errorLine={errorLine} />
        <div className="columns">
          <main className="main-column">
            {connected ? (
              <>
                <SetupCard
                  t={t}
                  language={language}
                  view={view}
                  edited={edited}
                  setEdited={setEdited}
                  patchSnapshot={patchSnapshot}
                  run={run}
                  busy={busy}
                />
                <DictationCard
                  t={t}
                  view={view}
                  edited={edited}
                  run={run}
                  busy={busy}
                  hold={hold}
                  level={level}
                  recordingSeconds={recordingSeconds}
                />
              </>
            ) : (
              <WelcomeCard t={t} view={view} run={run} busy={busy} />
            )}
            {view.pending != null && !active && (
              <PendingNotice t={t} run={run} busy={busy} reload={reload} />
            )}
            {last && typeof last.text === "string" && last.text !== "" && (
              <ResultCard
                t={t}
                view={view}
                last={last}
                run={run}
                busy={busy}
                patchSnapshot={patchSnapshot}
                showToast={showToast}
              />
            )}
            {connected && quota && (
              <QuotaCard t={t} view={view} quota={quota} language={language} run={run} />
            )}
          </main>
          <SettingsCard
            t={t}
            view={view}
            edited={edited}
            setEdited={setEdited}
            patchSnapshot={patchSnapshot}
            run={run}
            busy={busy}
            showToast={showToast}
          />
        </div>
        <Footer t={t} connected={connected} run={run} />
      </div>
      {toast && (
        <div className="toast" role="status" data-testid="toast">
          <CheckIcon size={16} />
          <span>{t[toast]}</span>
        </div>
      )}
    </>
  );
}
