#!/usr/bin/env python3
"""Typing into the applications people use: the real program under Xvfb with a real window
manager (openbox), signed in at the local service through its welcome card, gets a table of
transcripts (the service's result text, set for each dictation) through the real shortcut, held
with XTest, and types them into real applications from Debian: a Qt 5 text widget, a GTK 4 text
view, xterm running a raw-mode reader, Chromium and Firefox ESR each with a page holding a focused
textarea (fresh profiles). Each application writes back everything it holds, and each must hold
exactly the transcripts typed into it, with the US and the German layout. A text the window
cannot take whole is refused before the first key, and the result says so; nothing is typed in
part. While each dictation records, the overlay shows at the bottom centre of the screen and the
focus stays in the application. Screenshots of the screen go to the artifacts.

Usage: typing_apps_e2e.py --binary voxlet --service voxlet-local-service --artifacts DIR
It starts its own peers (Xvfb, Secret Service, PulseAudio, openbox) and runs itself inside them.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
SUPPORT = os.path.join(HERE, "..", "support")
sys.path.insert(0, SUPPORT)
import e2e_support as e2e  # noqa: E402
from e2e_support import wait_for  # noqa: E402

OPTIONS = None
SHORTCUT = "ctrl+alt+space"
READER = os.path.join(HERE, "reading_windows.py")
# Debian's own Python, which has Debian's PyQt5 and GObject bindings.
SYSTEM_PYTHON = "/usr/bin/python3"
TITLE = "Voxlet typing target"
SCREEN = (1600, 900)
OVERLAY = (360, 76)  # the overlay while it records, 32 pixels above the screen's bottom edge

# The transcripts, each typed with both layouts. Between them: ASCII with every sign, umlauts and
# the euro sign (on the German layout, not on the US one), typographic quotes and dashes, CJK and
# emoji (on no layout), line breaks and tabs; more characters no layout has than there are free
# keys for one turn of lending, so a window that confirms gets them in several turns.
TRANSCRIPTS = [
    "Hello, World! 0123456789 (a+b)*c=d; x<y>z @#$%^&_|\\/?~`'\"",
    "Gr\u00fc\u00dfe, \u00c4rger, \u00d6l, \u00dcbel, Stra\u00dfe: 5 \u20ac, caf\u00e9, "
    "na\u00efve, se\u00f1or",
    "\u201cQuoted\u201d \u2018and\u2019 \u2013 dashed \u2014 done\u2026 "
    "\u65e5\u672c\u8a9e \u4e2d\u6587 \U0001f600\U0001f389",
    "line one\nline two\tcolumn two",
]
# More characters no layout has (40 distinct) than there are free keys on the keyboard (19 on
# Xvfb's): a window that confirms what it read gets them in turns, one that cannot refuses them.
MANY_UNUSUAL = "".join(chr(0x4E00 + i) for i in range(40))
# 30 of them fit at once, two on each free key (one with Shift), for a window that cannot confirm.
FITS_AT_ONCE = "".join(chr(0x4E00 + i) for i in range(100, 130))


def run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


def windows_with_role(role):
    """Every window whose WM_WINDOW_ROLE is `role`, framed by the window manager or not."""
    found = []
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) ", run("xwininfo", "-root", "-tree"), re.M):
        window = int(match.group(1), 16)
        if f'WM_WINDOW_ROLE(STRING) = "{role}"' in run("xprop", "-id", str(window),
                                                         "WM_WINDOW_ROLE"):
            found.append(window)
    return found


# Under a window manager the program's windows are framed, no longer children of the root.
e2e.windows_with_role = windows_with_role


def active_window():
    out = run("xdotool", "getactivewindow").strip()
    return int(out) if out.isdigit() else None


def visible_windows_named(title):
    out = run("xdotool", "search", "--onlyvisible", "--name", re.escape(title))
    return [int(line) for line in out.split()]


class Application:
    """A real application's window holding a reader that writes back what arrived."""

    def __init__(self, name, command, folder, env, line_break="\n"):
        self.name, self.line_break = name, line_break
        self.file = os.path.join(folder, f"{name}.text")
        self.log = open(os.path.join(folder, f"{name}.log"), "w")
        self.process = subprocess.Popen(command(self.file), env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT, start_new_session=True)
        self.window = wait_for(lambda: (visible_windows_named(TITLE) or [None])[0], 60,
                               f"the window of {name}")

    def text(self):
        try:
            with open(self.file, "rb") as text:
                return text.read().decode("utf-8", errors="replace")
        except FileNotFoundError:
            return ""

    def expected(self, typed):
        return typed.replace("\n", self.line_break)

    def focus(self):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(self.window)], check=False,
                       timeout=10)
        wait_for(lambda: active_window() == self.window, 10, f"{self.name} to have the focus")

    def stop(self):
        try:
            os.killpg(self.process.pid, 15)
            self.process.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            os.killpg(self.process.pid, 9)
            self.process.wait()
        self.log.close()
        wait_for(lambda: not visible_windows_named(TITLE), 15, f"{self.name} to close")


def browser_flags(profile):
    flags = [f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--disable-gpu", "--disable-quic", "--password-store=basic"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium refuses to start as root with its sandbox
    return flags


FIREFOX_PREFERENCES = """
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionPolicyBypassNotification", true);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("extensions.update.enabled", false);
user_pref("browser.safebrowsing.update.enabled", false);
user_pref("media.hardware-video-decoding.enabled", false);
"""


class TypingIntoApplications(unittest.TestCase):
    """One service, one program and one window manager for the whole class."""

    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        cls.artifacts = OPTIONS.artifacts
        cls.scratch = tempfile.mkdtemp(prefix="voxlet-typing-apps.")
        cls.wm = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in run("xprop", "-root"), 20,
                 "openbox to manage the screen")
        subprocess.run(["setxkbmap", "-layout", "us"], check=True)
        cls.service = e2e.LocalService(OPTIONS.service, cls.artifacts, "--auto-approve",
                                       "--transcriber", "fixed:hello")
        cls.program = e2e.Program(OPTIONS.binary, cls.service, cls.artifacts)
        cls.driver = cls.program.start()
        welcome = lambda: cls.driver.text("[data-testid=welcome-card]") or ""
        wait_for(lambda: "Connect & get started" in welcome(), 20, "the welcome card")
        cls.driver.click("[data-testid=connect]")
        wait_for(lambda: cls.state()["account"]["connected"], 30, "the sign-in")
        wait_for(lambda: cls.driver.text("[data-testid=setup-card]") is not None, 15,
                 "the setup card")
        # The applications share the program's private folders, not the machine's.
        cls.env = dict(cls.program.env)
        cls.env.pop("VOXLET_AUTOMATION", None)
        cls.env["LANG"] = cls.env["LC_ALL"] = "C.UTF-8"
        # No session bus for them: the desktop portals the toolkits would start on it (the
        # document portal mounts a file system in the session's runtime folder) are not part of
        # typing, and would outlive the applications.
        cls.env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/voxlet-no-session-bus"

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["setxkbmap", "-layout", "us"], check=False)
        cls.program.remove()
        cls.service.stop()
        cls.wm.terminate()
        cls.wm.wait(10)
        for name in os.listdir(cls.scratch):
            if name.endswith(".log"):
                shutil.copy(os.path.join(cls.scratch, name), cls.artifacts)
        shutil.rmtree(cls.scratch, ignore_errors=True)
        print(f"typing-into-applications suite: {time.monotonic() - cls.started:.1f} s",
              file=sys.stderr)
        report = e2e.sanitizer_report(os.path.join(cls.artifacts, "voxlet.log"))
        if report:
            raise AssertionError("the program reported a memory or undefined-behaviour fault:\n" +
                                 report)

    @classmethod
    def state(cls):
        answer = cls.driver.invoke("get_state")
        assert "value" in answer, answer
        return answer["value"]

    def phase(self):
        return self.state()["dictation"].get("phase")

    def dictate(self, transcript, app, look=None):
        """Holds the shortcut in `app` until the program records, checks the overlay and the focus
        meanwhile, lets go, and answers the finished dictation's snapshot."""
        self.service.control("/control/switches", {"result_text": transcript})
        self.service.control("/control/clear", {})
        app.focus()
        subprocess.run(["xdotool", "keydown", SHORTCUT], check=True)
        try:
            wait_for(lambda: self.phase() == "recording", 20, "the shortcut to start a recording")
            overlay = wait_for(lambda: self.shown_overlay(), 10, "the overlay to show")
            time.sleep(0.3)  # time for a window manager to act on the overlay
            info = e2e.window_info(overlay)
            self.assertEqual((info["width"], info["height"]), OVERLAY)
            self.assertEqual((info["x"], info["y"]), ((SCREEN[0] - OVERLAY[0]) // 2,
                                                     SCREEN[1] - OVERLAY[1] - 32),
                             "the overlay sits at the bottom centre of the screen")
            self.assertEqual(active_window(), app.window, "the focus stays in the application")
            self.assertNotEqual(e2e.focused_window(), overlay, "the overlay never has the focus")
            if look:
                e2e.screenshot_of_screen(os.path.join(self.artifacts, f"{look}-recording.png"))
            # Held until the service has half a second of audio, so the recording counts.
            wait_for(lambda: self.audio_bytes() > 16000, 20, "the audio to reach the service")
        finally:
            subprocess.run(["xdotool", "keyup", SHORTCUT], check=True)
        try:
            final = wait_for(lambda: (lambda d: d if d.get("phase") in ("success", "error", "idle")
                                      else None)(self.state()["dictation"]), 60,
                             "the program to finish the dictation")
        except AssertionError:
            e2e.screenshot_of_screen(os.path.join(self.artifacts, f"{app.name}-stuck.png"))
            raise AssertionError(f"no result; the program shows {self.state()['dictation']}")
        self.assertEqual(final["phase"], "success", final)
        self.assertEqual(final["text"], transcript)
        return final

    def audio_bytes(self):
        dictations = self.service.control("/control/dictations")
        return dictations[-1]["audio"]["bytes"] if dictations else 0

    def shown_overlay(self):
        for window in windows_with_role("overlay"):
            if e2e.window_info(window)["viewable"]:
                return window
        return None

    def type_the_table(self, app, confirms=True):
        """Every transcript with each layout, then one with more characters no layout has than
        free keys: a window that confirms what it read gets it whole, one that cannot refuses
        it whole."""
        typed = ""
        for layout in ("us", "de"):
            subprocess.run(["setxkbmap", "-layout", layout], check=True)
            for number, transcript in enumerate(TRANSCRIPTS):
                look = f"{app.name}-{layout}" if number == 2 else None
                final = self.dictate(transcript, app, look)
                typed += transcript
                wait_for(lambda: app.text() == app.expected(typed), 20,
                         f"{app.name} ({layout}) to hold {typed!r}; it holds {app.text()!r}")
                self.assertEqual(final["delivery"],
                                 {"inserted": True, "copied": False, "message": "ready"})
        if not confirms:
            final = self.dictate(FITS_AT_ONCE, app)
            typed += FITS_AT_ONCE
            wait_for(lambda: app.text() == app.expected(typed), 20,
                     f"{app.name} to hold 30 characters lent at once; it holds {app.text()!r}")
            self.assertTrue(final["delivery"]["inserted"], final)
        final = self.dictate(MANY_UNUSUAL, app, f"{app.name}-many")
        if confirms:
            typed += MANY_UNUSUAL
            wait_for(lambda: app.text() == app.expected(typed), 60,
                     f"{app.name} to hold the long text as well; it holds {app.text()!r}")
            self.assertTrue(final["delivery"]["inserted"], final)
        else:
            self.assertEqual(final["delivery"],
                             {"inserted": False, "copied": False, "message": "insertion_failed"})
            time.sleep(1)  # anything typed would have arrived by now
            self.assertEqual(app.text(), app.expected(typed), "nothing of the refused text")
        subprocess.run(["setxkbmap", "-layout", "us"], check=True)

    def check_application(self, name, command, line_break="\n", confirms=True):
        app = Application(name, command, self.scratch, self.env, line_break)
        try:
            self.type_the_table(app, confirms)
        finally:
            e2e.screenshot_of_screen(os.path.join(self.artifacts, f"{name}-typed.png"))
            app.stop()

    # Cases ---------------------------------------------------------------------------------------

    def test_qt5_text_widget(self):
        self.check_application("qt5", lambda out: [SYSTEM_PYTHON, READER, "qt", out])

    def test_gtk4_text_view(self):
        self.check_application("gtk4", lambda out: [SYSTEM_PYTHON, READER, "gtk4", out])

    def test_xterm_raw_reader(self):
        # xterm answers no ping: the text must fit the free keys at once, or it is refused.
        self.check_application(
            "xterm", lambda out: ["xterm", "-u8", "-title", TITLE, "-geometry", "100x20",
                                  "-e", SYSTEM_PYTHON, READER, "raw", out],
            line_break="\r", confirms=False)

    def page_server(self, name):
        server = subprocess.Popen([sys.executable, READER, "page",
                                   os.path.join(self.scratch, f"{name}.text")],
                                  stdout=subprocess.PIPE, text=True)
        self.addCleanup(lambda: (server.terminate(), server.wait(10), server.stdout.close()))
        return f"http://127.0.0.1:{int(server.stdout.readline())}/"

    def test_chromium_textarea(self):
        url = self.page_server("chromium")
        profile = tempfile.mkdtemp(prefix="chromium.", dir=self.scratch)
        self.check_application(
            "chromium", lambda out: ["chromium", *browser_flags(profile), "--new-window", url])

    def test_firefox_textarea(self):
        url = self.page_server("firefox")
        profile = tempfile.mkdtemp(prefix="firefox.", dir=self.scratch)
        with open(os.path.join(profile, "user.js"), "w") as prefs:
            prefs.write(FIREFOX_PREFERENCES)
        self.check_application(
            "firefox", lambda out: ["firefox-esr", "--no-remote", "--new-instance", "--profile",
                                    profile, url])


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--binary", "--service", "--artifacts"):
        parser.add_argument(name, required=True, type=os.path.abspath)
    OPTIONS, rest = parser.parse_known_args()
    if os.environ.get("VOXLET_TYPING_INSIDE_PEERS") != "1":
        # The microphone hears its steady test sentence, so every dictation has speech in it.
        env = dict(os.environ, VOXLET_TYPING_INSIDE_PEERS="1",
                   VOXLET_XVFB_SCREEN=f"{SCREEN[0]}x{SCREEN[1]}x24")
        sys.exit(subprocess.run([os.path.join(SUPPORT, "with-desktop-peers"), sys.executable,
                                 os.path.abspath(__file__), *sys.argv[1:]], env=env).returncode)
    os.makedirs(OPTIONS.artifacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
