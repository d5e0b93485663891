import { ArrowIcon, MicIcon, ShieldIcon } from "../Icons";
import type { RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";
import type { StateView } from "../types";

/** Shown instead of the dictation card until this computer is connected to an account. */
export function WelcomeCard({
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
  const connecting = view.account?.connecting === true;
  return (
    <section className="card welcome-card" data-testid="welcome-card" aria-labelledby="welcome-heading">
      <span className="welcome-icon">
        <MicIcon size={26} />
      </span>
      <h2 id="welcome-heading">{t.setup}</h2>
      <p className="welcome-body">{t.setupBody}</p>
      <button
        type="button"
        className="primary wide"
        data-testid="connect"
        disabled={busy || connecting}
        onClick={() => void run("start_login")}
      >
        <span>{connecting ? t.browser : t.start}</span>
        <ArrowIcon size={18} />
      </button>
      <p className="note">{t.login}</p>
      <p className="note">{t.beforePermissionSetup}</p>
      <p className="note private-note">
        <ShieldIcon size={16} />
        <span>{t.private}</span>
      </p>
    </section>
  );
}
