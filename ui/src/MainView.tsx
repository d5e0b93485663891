import { useEffect } from "react";

import { inPreview } from "./bridge";
import { SettingsCard } from "./cards/SettingsCard";
import { SetupCard } from "./cards/SetupCard";
import { WelcomeCard } from "./cards/WelcomeCard";
import { isActive, phaseOf } from "./derive";
import { CheckIcon } from "./Icons";
import { DictationCard } from "./main/DictationCard";
import { ErrorNotice } from "./main/ErrorNotice";
import { Footer } from "./main/Footer";
import { Header } from "./main/Header";
import { PendingNotice } from "./main/PendingNotice";
import { QuotaCard } from "./main/QuotaCard";
import { ResultCard } from "./main/ResultCard";
import type { Page } from "./usePage";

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

export function MainView({ page }: { page: Page }) {
  const { snapshot: view, t } = page;

  useEffect(() => {
    if (page.settingsRequests > 0) {
      revealSettings();
    }
  }, [page.settingsRequests]);

  if (!view) {
    return (
      <main className="loading" data-testid="loading">
        <span className="brand-mark large" aria-hidden="true" />
        <p role="status">
          {page.startFailed ? "Could not start the app. Close and reopen Voxlet." : "Opening Voxlet…"}
        </p>
      </main>
    );
  }

  const connected = view.account?.connected === true;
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
        <Header page={page} view={view} />
        <div className="heading">
          <h1>{t.title}</h1>
          <p>{t.subtitle}</p>
        </div>
        <ErrorNotice page={page} view={view} />
        <div className="columns">
          <main className="main-column">
            {connected ? (
              <>
                <SetupCard page={page} view={view} />
                <DictationCard page={page} view={view} />
              </>
            ) : (
              <WelcomeCard page={page} view={view} />
            )}
            {view.pending != null && !active && <PendingNotice page={page} />}
            {last && typeof last.text === "string" && last.text !== "" && (
              <ResultCard page={page} view={view} last={last} />
            )}
            {connected && quota && <QuotaCard page={page} view={view} quota={quota} />}
          </main>
          <SettingsCard page={page} view={view} />
        </div>
        <Footer page={page} connected={connected} />
      </div>
      {page.toast && (
        <div className="toast" role="status" data-testid="toast">
          <CheckIcon size={16} />
          <span>{t[page.toast]}</span>
        </div>
      )}
    </>
  );
}
