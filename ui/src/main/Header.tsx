import { isActive, phaseOf, planKey } from "../derive";
import type { RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";
import type { StateView } from "../types";

export function Header({
  t,
  view,
  run,
  busy,
}: {
  t: TextTable;
  view: StateView;
  run: RunCommand;
  busy: boolean;
}) {
  const version = typeof view.version === "string" && view.version ? view.version : "0.1.2";
  const tag = view.release_channel === "stable" ? "DESKTOP" : t.tag;
  const connected = view.account?.connected === true;
  const plan = planKey(view.account?.quota);
  return (
    <header className="header">
      <div className="brand">
        <span className="brand-mark" aria-hidden="true" />
        <span className="word-mark">Voxlet</span>
        <span className="brand-tag">
          {tag} · {version}
        </span>
      </div>
      {connected ? (
        <div className="header-account">
          <span className="plan" data-testid="plan">
            {plan ? t[plan] : "Connected"}
          </span>
          <button
            type="button"
            className="text-button"
            disabled={busy || isActive(phaseOf(view.dictation))}
            onClick={() => void run("sign_out")}
          >
            {t.signout}
          </button>
        </div>
      ) : (
        <span className="pill">{version}</span>
      )}
    </header>
  );
}
