import { errorText } from "../derive";
import type { RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";
import type { StateView } from "../types";

export function ErrorNotice({
  t,
  view,
  run,
  errorLine,
}: {
  t: TextTable;
  view: StateView;
  run: RunCommand;
  errorLine: string;
}) {
  const text = errorText(view, errorLine);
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
            <button type="button" onClick={() => void run("open_page", { page: "microphone" })}>
              {t.permission}
            </button>
          )}
          {aboutTyping && (
            <button
              type="button"
              onClick={() => void run("open_page", { page: "accessibility" })}
            >
              {t.accessibility}
            </button>
          )}
          {connected && (
            <button type="button" onClick={() => void run("refresh_quota")}>
              {t.refresh}
            </button>
          )}
        </div>
      )}
    </section>
  );
}
