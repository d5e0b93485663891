import { errorText } from "../derive";
import type { Page } from "../usePage";
import type { StateView } from "../types";

export function ErrorNotice({ page, view }: { page: Page; view: StateView }) {
  const { t } = page;
  const text = errorText(view, page.errorLine);
  if (!text) {
    return null;
  }
  const connected = view.account?.connected === true;
  const aboutMicrophone = /microphone|input device/i.test(text);
  const aboutTyping = view.platform === "macos" && /accessibility|text insertion/i.test(text);
  return (
    <section className="notice error-notice" role="alert" data-testid="error-notice">
      <h2>{t.errorTitle}</h2>
      <p className="notice-text">{text}</p>
      {(aboutMicrophone || aboutTyping || connected) && (
        <div className="actions">
          {aboutMicrophone && (
            <button type="button" onClick={() => void page.run("open_page", { page: "microphone" })}>
              {t.permission}
            </button>
          )}
          {aboutTyping && (
            <button
              type="button"
              onClick={() => void page.run("open_page", { page: "accessibility" })}
            >
              {t.accessibility}
            </button>
          )}
          {connected && (
            <button type="button" onClick={() => void page.run("refresh_quota")}>
              {t.refresh}
            </button>
          )}
        </div>
      )}
    </section>
  );
}
