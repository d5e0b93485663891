import type { Page } from "./useAppState";
import { inPreview } from "./bridge";
import { phaseText } from "./phaseText";

const ACTIVE = new Set(["connecting", "recording", "uploading", "transcribing"]);

export function MainView({ page }: { page: Page }) {
  const { view, loadError, busy, error, run } = page;
  if (!view) {
    return (
      <main className="main loading" data-testid="main-loading">
        <p>{loadError ?? "Loading…"}</p>
      </main>
    );
  }
  const dictation = view.dictation;
  const active = ACTIVE.has(dictation.phase);
  return (
    <main className="main">
      <header className="main-header">
        <h1>Voxlet</h1>
        <span className="version">
          {view.version} {view.release_channel}
          {inPreview ? " · preview mode" : ""}
        </span>
      </header>

      <section className="card" aria-label="Account">
        <h2>Account</h2>
        <p data-testid="account">
          {view.account.connected
            ? "Connected"
            : view.account.connecting
              ? "Signing in…"
              : "Not connected"}
        </p>
        {view.account.error && <p className="error">{view.account.error}</p>}
      </section>

      <section className="card" aria-label="Dictation">
        <h2>Dictation</h2>
        <p className={`phase phase-${dictation.phase}`} data-testid="phase">
          {phaseText(dictation.phase)}
        </p>
        {dictation.message && <p data-testid="dictation-message">{dictation.message}</p>}
        <p className="hint">Shortcut: {view.shortcut.description}</p>
        <div className="actions">
          {active ? (
            <button disabled={busy} onClick={() => void run("stop_dictation")}>
              Stop
            </button>
          ) : (
            <button className="primary" disabled={busy} onClick={() => void run("start_dictation")}>
              Start dictation
            </button>
          )}
        </div>
        {error && (
          <p className="error" role="alert" data-testid="command-error">
            {error}
          </p>
        )}
      </section>

      {view.last?.text && (
        <section className="card" aria-label="Last result">
          <h2>Last result</h2>
          <p className="result" data-testid="last-result">
            {view.last.text}
          </p>
        </section>
      )}
    </main>
  );
}
