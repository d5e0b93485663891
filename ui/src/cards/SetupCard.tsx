import { useEffect, useRef, useState } from "react";

import { isActive, phaseOf } from "../derive";
import { housekeeping, type RunCommand } from "../page/useCommandRunner";
import type { TextTable } from "../texts";
import type { PermissionState, Settings, StateView } from "../types";
import { waylandTextsFor } from "../waylandTexts";
import { PermissionBadge } from "./Badge";
import { desktopOf, waylandTypingNotes } from "./desktopPaths";
import { setupMicrophoneState, setupReady, setupTypingState } from "./setupReadiness";
import { ShortcutPathRow } from "./ShortcutPathRow";

const BLOCKED = new Set(["denied", "restricted", "unavailable"]);

/**
 * Device setup while connected: the microphone test, how text reaches other apps, and the
 * permission check. Marked as needing setup while not ready, so `open-settings` leads here.
 */
export function SetupCard({
  t,
  language,
  view,
  edited,
  setEdited,
  patchSnapshot,
  run,
  busy,
}: {
  t: TextTable;
  language: string;
  view: StateView;
  edited: Settings | null;
  setEdited: (settings: Settings) => void;
  patchSnapshot: (change: Partial<StateView>) => void;
  run: RunCommand;
  busy: boolean;
}) {
  const ready = setupReady(view);
  const microphone = setupMicrophoneState(view);
  const typing = setupTypingState(view);
  const macos = view.platform === "macos";
  // On a Wayland session the core tells which ways it uses; the card says exactly those.
  const desktop = desktopOf(view);
  const wayland = desktop?.wayland ? desktop : null;
  const w = waylandTextsFor(language);
  const typingNotes = wayland
    ? waylandTypingNotes(wayland, w)
    : [view.wayland ? t.typingWayland : macos ? t.typingPermissionBody : t.typingPermissionOther];
  const [running, setRunning] = useState("");
  const [open, setOpen] = useState(!ready);
  const sent = useRef({ viewed: false, completed: false });

  // The details follow readiness: open while something needs doing, closed once ready.
  const lastReady = useRef(ready);
  useEffect(() => {
    if (lastReady.current !== ready) {
      lastReady.current = ready;
      setOpen(!ready);
    }
  }, [ready]);

  // Once per connection: the card lives exactly as long as the account stays connected.
  useEffect(() => {
    if (!sent.current.viewed) {
      sent.current.viewed = true;
      void housekeeping("report_setup_event", { event: "setup_viewed" });
    }
  }, []);
  useEffect(() => {
    if (ready && !sent.current.completed) {
      sent.current.completed = true;
      void housekeeping("report_setup_event", { event: "setup_completed" });
    }
  }, [ready]);

  const dictating = isActive(phaseOf(view.dictation));
  const locked = running !== "" || dictating || busy;

  const takePermissions = (answer: unknown) => {
    if (answer && typeof answer === "object") {
      patchSnapshot({ permissions: answer as PermissionState });
    }
  };

  // One setup action at a time; each ends with a fresh look at the permissions.
  const act = async (name: string, work: () => Promise<unknown>, refreshAfter = true) => {
    if (running !== "") {
      return;
    }
    setRunning(name);
    try {
      await work();
    } finally {
      if (refreshAfter) {
        takePermissions(await housekeeping("get_permissions"));
      }
      setRunning("");
    }
  };

  const chooseOutput = (output: "clipboard" | "manual") =>
    act(output, async () => {
      const saved = await run("save_settings", { settings: { ...view.settings, output } });
      if (saved && typeof saved === "object") {
        patchSnapshot({ settings: saved as Settings });
        if (edited) {
          setEdited({ ...edited, output });
        }
      }
    });

  const output = view.settings?.output;
  return (
    <section
      className="card setup-card"
      id="setup-card"
      tabIndex={-1}
      data-needs-setup={ready ? "false" : "true"}
      data-testid="setup-card"
      aria-labelledby="setup-heading"
    >
      <div className="card-heading">
        <h2 id="setup-heading">{t.deviceSetup}</h2>
        <span className={`badge ${ready ? "badge-good" : "badge-warn"}`} data-testid="setup-badge">
          {ready ? t.deviceReady : t.setupNeeded}
        </span>
      </div>
      <button
        type="button"
        className="text-button details-toggle"
        aria-expanded={open}
        aria-controls="setup-details"
        onClick={() => setOpen(!open)}
      >
        {open ? t.hideSetup : t.reviewSetup}
      </button>
      {open && (
        <div className="setup-details" id="setup-details">
          <p className="note">{t.permissionsIntro}</p>

          <div className="setup-row">
            <div className="setup-row-heading">
              <h3>{t.microphone}</h3>
              <PermissionBadge t={t} state={microphone} testId="microphone-badge" />
            </div>
            <p className="note">{macos ? t.microphonePermissionBody : t.microphoneTestBody}</p>
            <div className="actions">
              <button
                type="button"
                disabled={locked}
                onClick={() => void act("microphone", () => run("request_microphone_permission"))}
              >
                {running === "microphone" ? t.checking : macos ? t.allowMicrophone : t.testMicrophone}
              </button>
              {BLOCKED.has(microphone) && view.platform !== "linux" && (
                <button
                  type="button"
                  disabled={running !== "" || dictating || busy}
                  onClick={() => void run("open_page", { page: "microphone" })}
                >
                  {t.permission}
                </button>
              )}
            </div>
          </div>

          <div className="setup-row">
            <div className="setup-row-heading">
              <h3>{t.typingPermission}</h3>
              <PermissionBadge t={t} state={typing} testId="typing-badge" />
            </div>
            {typingNotes.map((note) => (
              <p className="note" key={note} data-testid="typing-note">
                {note}
              </p>
            ))}
            <div className="actions">
              {macos && typing !== "granted" && (
                <>
                  <button
                    type="button"
                    disabled={locked}
                    onClick={() => void act("typing", () => run("request_insertion_permission"))}
                  >
                    {t.enableTyping}
                  </button>
                  <button
                    type="button"
                    disabled={locked}
                    onClick={() =>
                      void act("accessibility", () => run("open_page", { page: "accessibility" }))
                    }
                  >
                    {t.accessibility}
                  </button>
                </>
              )}
              {output !== "clipboard" && (
                <button type="button" disabled={locked} onClick={() => void chooseOutput("clipboard")}>
                  {t.useClipboard}
                </button>
              )}
              {output !== "manual" && (
                <button type="button" disabled={locked} onClick={() => void chooseOutput("manual")}>
                  {t.useManual}
                </button>
              )}
            </div>
            {macos && typing !== "granted" && <p className="note">{t.permissionRepair}</p>}
          </div>

          {wayland && <ShortcutPathRow t={t} w={w} view={view} desktop={wayland} />}

          {!wayland && view.wayland && !view.shortcut?.available && (
            <div className="setup-row">
              <h3>{t.shortcut}</h3>
              <p className="note">{t.portalPermissionBody}</p>
              {/* On Linux there is no dialog to approve: the desktop's own binding is the way. */}
              {view.platform !== "linux" && (
                <div className="actions">
                  <button
                    type="button"
                    disabled={locked}
                    onClick={() => void act("shortcut", () => run("request_shortcut_permission"))}
                  >
                    {t.enableShortcut}
                  </button>
                </div>
              )}
            </div>
          )}

          <p className="note">{t.clipboardPermissionBody}</p>
          {microphone === "restricted" && (
            <p className="note managed" role="status">
              {t.managedPermission}
            </p>
          )}
          <div className="setup-footer">
            <button
              type="button"
              disabled={locked}
              onClick={() =>
                void act("check", async () => takePermissions(await run("get_permissions")), false)
              }
            >
              {t.checkPermissions}
            </button>
            <p className="note">{t.diagnosticsPrivacy}</p>
          </div>
        </div>
      )}
    </section>
  );
}
