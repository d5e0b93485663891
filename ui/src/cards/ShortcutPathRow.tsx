import type { TextTable } from "../texts";
import type { DesktopPaths, StateView } from "../types";
import type { WaylandTexts } from "../waylandTexts";
import { PermissionBadge } from "./Badge";
import { gnomeCustomShortcut, swayBindings } from "./desktopPaths";

/**
 * How the shortcut reaches Voxlet on a Wayland session: through the desktop's shortcut portal,
 * which binds it and may ask first, or through the desktop's own key bindings that run the
 * command line, shown ready to copy (on GNOME without the portal, its custom shortcut).
 */
export function ShortcutPathRow({
  t,
  w,
  view,
  desktop,
}: {
  t: TextTable;
  w: WaylandTexts;
  view: StateView;
  desktop: DesktopPaths;
}) {
  if (desktop.shortcut === "portal") {
    const bound = view.shortcut?.available === true;
    return (
      <div className="setup-row" data-testid="shortcut-path" data-path="portal">
        <div className="setup-row-heading">
          <h3>{t.shortcut}</h3>
          <PermissionBadge t={t} state={bound ? "available" : "not_granted"} testId="shortcut-badge" />
        </div>
        <p className="note">{w.shortcutPortal}</p>
        {/* Bound: the keys as the desktop names them; otherwise the core's sentence says why. */}
        <p className="note" data-testid="shortcut-trigger">
          {view.shortcut?.description ?? w.shortcutPortalWaiting}
        </p>
      </div>
    );
  }
  const combination = view.settings?.shortcut ?? "Control+Alt+Space";
  if (desktop.shortcut === "gnome_custom_shortcut") {
    return (
      <div className="setup-row" data-testid="shortcut-path" data-path="gnome_custom_shortcut">
        <h3>{t.shortcut}</h3>
        <p className="note">{w.shortcutGnome}</p>
        <pre className="bindings-config" data-testid="gnome-custom-shortcut">
          {gnomeCustomShortcut(combination, w).join("\n")}
        </pre>
      </div>
    );
  }
  return (
    <div className="setup-row" data-testid="shortcut-path" data-path="command_line">
      <h3>{t.shortcut}</h3>
      <p className="note">{w.shortcutBindings}</p>
      <dl className="bindings">
        <dt>{w.shortcutPress}</dt>
        <dd>
          <code>voxlet --start</code>
        </dd>
        <dt>{w.shortcutRelease}</dt>
        <dd>
          <code>voxlet --stop</code>
        </dd>
      </dl>
      <p className="note">{w.shortcutSway}</p>
      <pre className="bindings-config" data-testid="sway-bindings">
        {swayBindings(combination).join("\n")}
      </pre>
    </div>
  );
}
