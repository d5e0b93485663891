#!/usr/bin/python3
"""A desktop portal for the tests: the GlobalShortcuts and RemoteDesktop interfaces of
org.freedesktop.portal.Desktop, with their Request and Session objects, on the session bus it
finds in DBUS_SESSION_BUS_ADDRESS.

It keeps the rules a real portal keeps: a request answers through a Response signal on a Request
object whose path is made from the caller's unique name and its handle_token; sessions belong to
the caller that created them; keys are taken only in a started session that was given the
keyboard; a restore token is good for one start. What a desktop would ask the user is answered by
the test: each method's next Response code is set through the control interface, which also
presses and releases the bound shortcuts and tells what the portal saw.

Prints "ready" once it owns the portal's name.
"""

import argparse
import json
import sys
import uuid

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

PORTAL_PATH = "/org/freedesktop/portal/desktop"
CONTROL_PATH = "/com/voxlet/test/control"

INTERFACES = """
<node>
  <interface name="org.freedesktop.portal.GlobalShortcuts">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="BindShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a(sa{sv})" name="shortcuts" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <method name="ListShortcuts">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="request_handle" direction="out"/>
    </method>
    <signal name="Activated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="Deactivated">
      <arg type="o" name="session_handle"/><arg type="s" name="shortcut_id"/>
      <arg type="t" name="timestamp"/><arg type="a{sv}" name="options"/>
    </signal>
    <signal name="ShortcutsChanged">
      <arg type="o" name="session_handle"/><arg type="a(sa{sv})" name="shortcuts"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.RemoteDesktop">
    <method name="CreateSession">
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="SelectDevices">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="Start">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="s" name="parent_window" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="o" name="handle" direction="out"/>
    </method>
    <method name="NotifyKeyboardKeycode">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="i" name="keycode" direction="in"/>
      <arg type="u" name="state" direction="in"/>
    </method>
    <method name="NotifyKeyboardKeysym">
      <arg type="o" name="session_handle" direction="in"/>
      <arg type="a{sv}" name="options" direction="in"/>
      <arg type="i" name="keysym" direction="in"/>
      <arg type="u" name="state" direction="in"/>
    </method>
    <property name="AvailableDeviceTypes" type="u" access="read"/>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""

OBJECTS = """
<node>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
    <signal name="Response">
      <arg type="u" name="response"/><arg type="a{sv}" name="results"/>
    </signal>
  </interface>
  <interface name="org.freedesktop.portal.Session">
    <method name="Close"/>
    <signal name="Closed"><arg type="a{sv}" name="details"/></signal>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="com.voxlet.test.PortalControl">
    <method name="SetAnswer">
      <arg type="s" name="method" direction="in"/><arg type="u" name="code" direction="in"/>
    </method>
    <method name="Press"><arg type="s" name="shortcut_id" direction="in"/></method>
    <method name="Release"><arg type="s" name="shortcut_id" direction="in"/></method>
    <method name="ChangeTrigger"><arg type="s" name="description" direction="in"/></method>
    <method name="CloseSessions"/>
    <method name="Record"><arg type="s" name="json" direction="out"/></method>
    <method name="ClearKeys"/>
  </interface>
</node>
"""

KEYBOARD = 1


class PortalError(Exception):
    pass


class Session:
    def __init__(self, kind, owner, path):
        self.kind = kind
        self.owner = owner
        self.path = path
        self.shortcuts = {}  # id -> trigger description
        self.devices = 0
        self.persist_mode = 0
        self.restored = False
        self.started = False
        self.registration = None


class StandInPortal:
    def __init__(self, bus, args):
        self.bus = bus
        self.args = args
        self.answers = {}  # method -> the code of its next Response
        self.sessions = {}
        self.keys = []  # [keysym, state] as NotifyKeyboardKeysym took them
        self.preferred_triggers = []
        self.consent_asked = 0
        self.restore_tokens_seen = []
        self.valid_restore_tokens = set()
        self.portal_info = Gio.DBusNodeInfo.new_for_xml(INTERFACES)
        self.object_info = Gio.DBusNodeInfo.new_for_xml(OBJECTS)
        for interface in self.portal_info.interfaces:
            if interface.name.endswith("GlobalShortcuts") and args.no_shortcuts:
                continue
            if interface.name.endswith("RemoteDesktop") and args.no_remote_desktop:
                continue
            bus.register_object(PORTAL_PATH, interface, self.on_portal_call, self.on_property)
        bus.register_object(
            CONTROL_PATH, self.object_info.lookup_interface("com.voxlet.test.PortalControl"),
            self.on_control_call, None)

    # The Request object of one call: its path is the caller's to predict, and it answers once.
    def request(self, sender, options, method, results):
        token = options.get("handle_token", "t" + uuid.uuid4().hex)
        path = "/org/freedesktop/portal/desktop/request/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        interface = self.object_info.lookup_interface("org.freedesktop.portal.Request")
        registration = self.bus.register_object(path, interface, self.on_request_call, None)
        code = self.answers.pop(method, 0)

        def respond():
            self.bus.unregister_object(registration)
            answer = results() if code == 0 else {}
            self.bus.emit_signal(sender, path, "org.freedesktop.portal.Request", "Response",
                                 GLib.Variant("(ua{sv})", (code, answer)))
            return GLib.SOURCE_REMOVE

        # The reply to the call goes out first, as a portal that asks the user does.
        GLib.idle_add(respond)
        return path

    def new_session(self, kind, sender, options):
        token = options.get("session_handle_token", "s" + uuid.uuid4().hex)
        path = "/org/freedesktop/portal/desktop/session/%s/%s" % (
            sender[1:].replace(".", "_"), token)
        session = Session(kind, sender, path)
        interface = self.object_info.lookup_interface("org.freedesktop.portal.Session")
        session.registration = self.bus.register_object(
            path, interface, self.on_session_call, self.on_property)
        self.sessions[path] = session
        return session

    def session_of(self, sender, path, kind):
        session = self.sessions.get(path)
        if session is None or session.owner != sender or session.kind != kind:
            raise PortalError("No such session of this caller: %s" % path)
        return session

    def close(self, session, tell):
        self.bus.unregister_object(session.registration)
        del self.sessions[session.path]
        if tell:
            self.bus.emit_signal(session.owner, session.path, "org.freedesktop.portal.Session",
                                 "Closed", GLib.Variant("(a{sv})", ({},)))

    def on_portal_call(self, bus, sender, path, interface, method, parameters, invocation):
        try:
            reply = self.portal_call(sender, interface.rsplit(".", 1)[1], method,
                                     parameters.unpack())
        except PortalError as error:
            invocation.return_dbus_error("org.freedesktop.portal.Error.InvalidArgument",
                                         str(error))
            return
        invocation.return_value(reply)

    def portal_call(self, sender, interface, method, arguments):
        if method == "CreateSession":
            options = arguments[0]
            kind = interface

            def created():
                session = self.new_session(kind, sender, options)
                return {"session_handle": GLib.Variant("s", session.path)}
            return GLib.Variant("(o)", (self.request(sender, options, method, created),))

        if interface == "GlobalShortcuts" and method == "BindShortcuts":
            session_path, shortcuts, _parent, options = arguments
            session = self.session_of(sender, session_path, interface)

            def bound():
                listed = []
                for shortcut_id, properties in shortcuts:
                    trigger = properties.get("preferred_trigger", "")
                    self.preferred_triggers.append(trigger)
                    session.shortcuts[shortcut_id] = "Stand-in " + trigger if trigger else ""
                    listed.append((shortcut_id, {
                        "description": GLib.Variant("s", properties.get("description", "")),
                        "trigger_description": GLib.Variant("s", session.shortcuts[shortcut_id]),
                    }))
                return {"shortcuts": GLib.Variant("a(sa{sv})", listed)}
            return GLib.Variant("(o)", (self.request(sender, options, method, bound),))

        if interface == "GlobalShortcuts" and method == "ListShortcuts":
            session_path, options = arguments
            session = self.session_of(sender, session_path, interface)
            return GLib.Variant("(o)", (self.request(sender, options, method, lambda: {
                "shortcuts": GLib.Variant("a(sa{sv})", self.listed(session))}),))

        if interface == "RemoteDesktop" and method == "SelectDevices":
            session_path, options = arguments
            session = self.session_of(sender, session_path, interface)
            if session.started:
                raise PortalError("Devices are chosen before the session starts.")

            def selected():
                session.devices = options.get("types", 7) & 7
                session.persist_mode = options.get("persist_mode", 0)
                token = options.get("restore_token")
                if token is not None:
                    self.restore_tokens_seen.append(token)
                    session.restored = token in self.valid_restore_tokens
                    self.valid_restore_tokens.discard(token)
                return {}
            return GLib.Variant("(o)", (self.request(sender, options, method, selected),))

        if interface == "RemoteDesktop" and method == "Start":
            session_path, _parent, options = arguments
            session = self.session_of(sender, session_path, interface)
            if not session.restored:
                self.consent_asked += 1

            def started():
                session.started = True
                results = {"devices": GLib.Variant("u", session.devices)}
                if session.persist_mode:
                    token = uuid.uuid4().hex
                    self.valid_restore_tokens.add(token)
                    results["restore_token"] = GLib.Variant("s", token)
                return results
            return GLib.Variant("(o)", (self.request(sender, options, method, started),))

        if interface == "RemoteDesktop" and method in ("NotifyKeyboardKeysym",
                                                       "NotifyKeyboardKeycode"):
            session_path, _options, keysym, state = arguments
            session = self.session_of(sender, session_path, interface)
            if not session.started or not session.devices & KEYBOARD:
                raise PortalError("The session has no keyboard.")
            self.keys.append([keysym, state])
            return None
        raise PortalError("Unknown method %s" % method)

    def listed(self, session):
        return [(shortcut_id, {"trigger_description": GLib.Variant("s", description)})
                for shortcut_id, description in session.shortcuts.items()]

    def on_property(self, bus, sender, path, interface, name):
        if name == "AvailableDeviceTypes":
            return GLib.Variant("u", 7)
        if interface.endswith("GlobalShortcuts"):
            return GLib.Variant("u", self.args.shortcuts_version)
        if interface.endswith("RemoteDesktop"):
            return GLib.Variant("u", self.args.remote_desktop_version)
        return GLib.Variant("u", 1)

    def on_request_call(self, bus, sender, path, interface, method, parameters, invocation):
        invocation.return_value(None)

    def on_session_call(self, bus, sender, path, interface, method, parameters, invocation):
        session = self.sessions.get(path)
        if session is not None and session.owner == sender:
            self.close(session, tell=False)
        invocation.return_value(None)

    def on_control_call(self, bus, sender, path, interface, method, parameters, invocation):
        arguments = parameters.unpack()
        reply = None
        shortcut_sessions = [s for s in self.sessions.values() if s.kind == "GlobalShortcuts"]
        if method == "SetAnswer":
            self.answers[arguments[0]] = arguments[1]
        elif method in ("Press", "Release"):
            signal = "Activated" if method == "Press" else "Deactivated"
            for session in shortcut_sessions:
                if arguments[0] in session.shortcuts:
                    self.bus.emit_signal(
                        session.owner, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts",
                        signal, GLib.Variant("(osta{sv})", (
                            session.path, arguments[0], GLib.get_monotonic_time() // 1000, {})))
        elif method == "ChangeTrigger":
            for session in shortcut_sessions:
                for shortcut_id in session.shortcuts:
                    session.shortcuts[shortcut_id] = arguments[0]
                self.bus.emit_signal(
                    session.owner, PORTAL_PATH, "org.freedesktop.portal.GlobalShortcuts",
                    "ShortcutsChanged",
                    GLib.Variant("(oa(sa{sv}))", (session.path, self.listed(session))))
        elif method == "CloseSessions":
            for session in list(self.sessions.values()):
                self.close(session, tell=True)
        elif method == "ClearKeys":
            self.keys = []
        elif method == "Record":
            reply = GLib.Variant("(s)", (json.dumps({
                "keys": self.keys,
                "preferred_triggers": self.preferred_triggers,
                "consent_asked": self.consent_asked,
                "restore_tokens_seen": self.restore_tokens_seen,
                "sessions": sorted(s.kind for s in self.sessions.values()),
                "bound": sorted(
                    shortcut_id for s in shortcut_sessions for shortcut_id in s.shortcuts),
            }),))
        self.bus.flush_sync(None)
        invocation.return_value(reply)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--shortcuts-version", type=int, default=1)
    parser.add_argument("--remote-desktop-version", type=int, default=2)
    parser.add_argument("--no-shortcuts", action="store_true")
    parser.add_argument("--no-remote-desktop", action="store_true")
    args = parser.parse_args()

    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    portal = StandInPortal(bus, args)
    loop = GLib.MainLoop()

    def acquired(_bus, _name):
        print("ready", flush=True)

    def lost(_bus, _name):
        loop.quit()

    Gio.bus_own_name_on_connection(bus, "org.freedesktop.portal.Desktop",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lost)
    del portal  # kept alive by its registrations
    loop.run()


if __name__ == "__main__":
    sys.exit(main())
