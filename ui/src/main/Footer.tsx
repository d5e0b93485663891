import { ShieldIcon } from "../Icons";
import type { RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";

export function Footer({
  t,
  connected,
  run,
}: {
  t: TextTable;
  connected: boolean;
  run: RunCommand;
}) {
  return (
    <footer className="footer">
      <p className="footer-note">
        <ShieldIcon size={16} />
        <span>
          {t.background} {t.quitHint}
        </span>
      </p>
      <nav className="footer-links">
        {connected && (
          <button
            type="button"
            className="link"
            onClick={() => void run("open_page", { page: "connections" })}
          >
            {t.manage}
          </button>
        )}
        <button
          type="button"
          className="link"
          onClick={() => void run("open_page", { page: "privacy" })}
        >
          {t.privacy}
        </button>
        <button type="button" className="link" onClick={() => void run("quit_app")}>
          {t.quit}
        </button>
      </nav>
    </footer>
  );
}
