import { ShieldIcon } from "../Icons";
import type { Page } from "../usePage";

export function Footer({ page, connected }: { page: Page; connected: boolean }) {
  const { t } = page;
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
            onClick={() => void page.run("open_page", { page: "connections" })}
          >
            {t.manage}
          </button>
        )}
        <button
          type="button"
          className="link"
          onClick={() => void page.run("open_page", { page: "privacy" })}
        >
          {t.privacy}
        </button>
        <button type="button" className="link" onClick={() => void page.run("quit_app")}>
          {t.quit}
        </button>
      </nav>
    </footer>
  );
}
