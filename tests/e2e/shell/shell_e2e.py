#!/usr/bin/env python3
"""End-to-end tests of the desktop shell: the real program under Xvfb, looked at through the X
server and driven through WebKitWebDriver.

Usage: shell_e2e.py --binary build/debug/voxlet --artifacts DIR   (inside scripts/peers/with-xvfb)
"""
import argparse
import http.server
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import zlib

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e_support as e2e  # noqa: E402
from e2e_support import WebDriverError, free_port, sanitizer_report  # noqa: E402
from e2e_support import wait_for  # noqa: E402

BINARY = None
ARTIFACTS = None
DRAG_SOURCE = None


class App:
    """One run of the program in private folders, optionally open to WebDriver."""

    def __init__(self, *arguments, automation=False):
        self.home = tempfile.mkdtemp(prefix="voxlet-e2e.")
        self.runtime = os.path.join(self.home, "run")
        os.mkdir(self.runtime, 0o700)
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                        XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        XDG_DATA_HOME=os.path.join(self.home, "data"))
        self.driver = None
        self._driver_process = None
        if automation:
            inspector = free_port()
            self.env.update(VOXLET_AUTOMATION="1", WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}")
        self.log = open(os.path.join(self.home, "voxlet.log"), "w")
        self.process = subprocess.Popen([BINARY, *arguments], env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.main = wait_for(lambda: self._only("main"), 20, "the main window")
        self.overlay = wait_for(lambda: self._only("overlay"), 20, "the overlay window")
        if automation:
            self.driver, self._driver_process = e2e.connect_webdriver(inspector, self.log)
            wait_for(lambda: self.driver.execute("return document.readyState") == "complete"
                     and self.driver.execute("return !!document.querySelector('h1')"),
                     20, "the main page")

    def _only(self, role):
        found = e2e.windows_with_role(role)
        return found[0] if len(found) == 1 else None

    def launch_again(self, *arguments):
        """Starts a second instance in the same session; returns its exit status."""
        return subprocess.run([BINARY, *arguments], env=self.env, timeout=12,
                              stdout=self.log, stderr=subprocess.STDOUT).returncode

    def publish(self, snapshot):
        answer = self.driver.invoke("test_publish_snapshot", {"snapshot": snapshot})
        assert "error" not in answer, answer

    def stop(self):
        for process in (self._driver_process, self.process):
            if process is not None and process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()
        report = sanitizer_report(os.path.join(self.home, "voxlet.log"))
        shutil.rmtree(self.home, ignore_errors=True)
        if report:
            raise AssertionError("the program reported a memory or undefined-behaviour fault:\n" +
                                 report)


def png_size_and_pixel(data, x, y):
    """(width, height) and the RGB colour at (x, y) of an 8-bit RGB or RGBA PNG."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour_type = header[:4]
    assert depth == 8 and colour_type in (2, 6), f"unexpected PNG format {header}"
    channels = 4 if colour_type == 6 else 3
    raw, stride = zlib.decompress(idat), width * channels
    previous, row = bytearray(stride), None
    for line in range(y + 1):
        start = line * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up, corner = previous[i], previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                predictor = left if pa <= pb and pa <= pc else up if pb <= pc else corner
                row[i] = (row[i] + predictor) & 0xFF
        previous = row
    return (width, height), tuple(row[x * channels:x * channels + 3])


class ForeignSite:
    """A page of another origin on the loopback address. Were it ever shown in a window, it would
    report every event it receives and try to quit the program while navigating back."""

    PAGE = b"""<!doctype html><title>elsewhere</title><p>another origin</p><script>
        window.__voxletEvent = (name) => fetch('/event?' + encodeURIComponent(name));
        setTimeout(() => {
            location.href = 'voxlet://app/index.html';
            const bridge = window.webkit && window.webkit.messageHandlers.voxlet;
            for (let i = 0; i < 50; i++) {
                setTimeout(() => bridge && bridge.postMessage({command: 'quit_app', args: {}}), i * 10);
            }
        }, 500);
        </script>"""

    def __enter__(self):
        site = self
        self.requests = []

        class Page(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                site.requests.append(self.path)
                body = ForeignSite.PAGE
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Page)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}/"
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


def page_text(driver):
    return driver.execute("return document.body.innerText")


class RunningApp(unittest.TestCase):
    """One program started normally; the tests run in order against it."""

    @classmethod
    def setUpClass(cls):
        cls.app = App(automation=True)

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()

    def test_1_windows_at_start(self):
        main, overlay = e2e.window_info(self.app.main), e2e.window_info(self.app.overlay)
        screen_width, screen_height = e2e.root_size()
        self.assertTrue(main["viewable"])
        self.assertEqual((main["width"], main["height"]), (880, 740))
        self.assertEqual((main["x"], main["y"]),
                         ((screen_width - 880) // 2, (screen_height - 740) // 2), "centred")
        self.assertIn("program specified minimum size: 600 by 620",
                      e2e.properties(self.app.main))
        self.assertFalse(overlay["viewable"], "the overlay starts hidden")
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Voxlet recording"',
                      e2e.properties(self.app.overlay))
        wait_for(lambda: e2e.focused_window() == self.app.main, 10, "the main window's focus")

    def test_2_page_rendered(self):
        driver = self.app.driver
        self.assertEqual(driver.url(), "voxlet://app/index.html")
        self.assertIn("Your voice. Right here.", page_text(driver))
        shot = driver.screenshot()
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, "main-window.png"), "wb") as out:
            out.write(shot)
        size, corner = png_size_and_pixel(shot, 4, 4)
        self.assertEqual(size, (880, 740))
        self.assertEqual(corner, (246, 247, 251), "the page's background is painted")
        # The content security policy arrives with the page and holds in it.
        blocked = driver.execute_async("""
            const done = arguments[arguments.length - 1];
            const s = document.createElement('script');
            s.src = 'http://127.0.0.1:9/x.js';
            s.onerror = () => done('blocked'); s.onload = () => done('loaded');
            document.head.appendChild(s);""")
        self.assertEqual(blocked, "blocked")

    def test_3_commands_answer_from_the_core(self):
        driver = self.app.driver
        state = driver.invoke("get_state")
        self.assertTrue(state["answered"], state)
        self.assertEqual(state["value"]["version"], "0.1.3")
        self.assertEqual(state["value"]["dictation"], {"phase": "idle"})
        cases = [
            ("no_such_command", {}, "Voxlet does not know the command no_such_command."),
            ("open_page", {}, "The command open_page needs the argument page."),
            ("open_page", {"page": "Plans"},
             "Open your system settings and allow microphone access for Voxlet."),
        ]
        for command, args, sentence in cases:
            with self.subTest(command=command, args=args):
                self.assertEqual(driver.invoke(command, args), {"error": sentence})

    def test_4_recording_event_reaches_both_pages_and_places_the_overlay(self):
        app, driver = self.app, self.app.driver
        app.publish({"phase": "recording", "max_seconds": 120,
                     "request_id": "0b7f3c1e-2a4d-4c8e-9f10-1234567890ab"})
        # Signed out, the main page shows no dictation card; its settings lock during a dictation.
        wait_for(lambda: driver.execute("return document.getElementById('setting-shortcut').disabled"),
                 10, "the main page to lock its settings")
        overlay = wait_for(lambda: (lambda i: i if i["viewable"] else None)(
            e2e.window_info(app.overlay)), 10, "the overlay to show")
        screen_width, screen_height = e2e.root_size()
        self.assertEqual((overlay["width"], overlay["height"]), (360, 76))
        self.assertEqual((overlay["x"], overlay["y"]),
                         ((screen_width - 360) // 2, screen_height - 76 - 32))
        self.assertEqual(e2e.focused_window(), app.main, "showing the overlay keeps the focus")
        # A window no window manager manages (so none focuses, moves or lists it), of a type
        # that tells compositors it never wants the focus, and that asks for no input itself.
        overlay_props = e2e.properties(app.overlay)
        self.assertIn("Override Redirect State: yes",
                      subprocess.run(["xwininfo", "-id", str(app.overlay)], capture_output=True,
                                     text=True, check=True).stdout)
        self.assertIn("_NET_WM_WINDOW_TYPE_NOTIFICATION", overlay_props)
        self.assertIn("Client accepts input or input focus: False", overlay_props)
        self.assertIn('_NET_WM_NAME(UTF8_STRING) = "Voxlet · Recording"', e2e.properties(app.main))

        main_handle = driver.window_handle()
        try:
            for handle in driver.window_handles():
                driver.switch_to(handle)
                if driver.url().endswith("index.html?overlay=1"):
                    break
            else:
                self.fail("WebDriver does not see the overlay's page")
            wait_for(lambda: "Listening" in page_text(driver), 10, "the overlay page")
        finally:
            driver.switch_to(main_handle)

    def test_5_error_hides_the_overlay_after_three_seconds_unless_newer(self):
        app = self.app
        shown = lambda: e2e.window_info(app.overlay)["viewable"]

        app.publish({"phase": "error", "message": "The test failed on purpose."})
        started = time.monotonic()
        wait_for(shown, 5, "the overlay to show the error")
        wait_for(lambda: not shown(), 10, "the overlay to hide")
        self.assertGreater(time.monotonic() - started, 2.5)
        self.assertIn("The test failed on purpose.", page_text(app.driver))

        app.publish({"phase": "error", "message": "The test failed again."})
        started = time.monotonic()
        wait_for(shown, 5, "the overlay to show the second error")
        time.sleep(1)
        app.publish({"phase": "connecting", "request_id": "0b7f3c1e-2a4d-4c8e-9f10-1234567890ab"})
        # The hide planned for the error finds a newer snapshot and leaves the overlay alone.
        time.sleep(max(0.0, started + 4.5 - time.monotonic()))
        self.assertTrue(shown())

        app.publish({"phase": "idle"})
        wait_for(lambda: not shown(), 5, "the overlay to hide for idle")

    def test_6_the_windows_never_leave_the_programs_pages(self):
        app, driver = self.app, self.app.driver
        handles = sorted(driver.window_handles())
        driver.execute("""
            window.__seenEvents = [];
            const deliver = window.__voxletEvent;
            window.__voxletEvent = (name, payload) => {
                window.__seenEvents.push(name);
                return deliver && deliver(name, payload);
            };""")
        with ForeignSite() as site:
            attempts = {
                "script": f"location.href = {site.url!r}",
                "link": f"const a = document.createElement('a'); a.href = {site.url!r};"
                        "document.body.appendChild(a); a.click(); a.remove();",
                "new window": f"window.open({site.url!r}, '_blank')",
                "link to a new window": f"const a = document.createElement('a');"
                                        f"a.href = {site.url!r}; a.target = '_blank';"
                                        "document.body.appendChild(a); a.click(); a.remove();",
                "frame": f"const f = document.createElement('iframe'); f.src = {site.url!r};"
                         "document.body.appendChild(f);",
            }
            for what, script in attempts.items():
                with self.subTest(what):
                    driver.execute(script)
            self.drop_link(site.url)
            app.publish({"phase": "recording", "max_seconds": 120,
                         "request_id": "0b7f3c1e-2a4d-4c8e-9f10-1234567890ab"})
            time.sleep(2)
            self.assertEqual(site.requests, [], "the foreign site was never asked for anything")
        self.assertIsNone(app.process.poll(), "the program still runs")
        self.assertEqual(driver.url(), "voxlet://app/index.html")
        self.assertEqual(sorted(driver.window_handles()), handles, "no new window")
        wait_for(lambda: "dictation-state" in driver.execute("return window.__seenEvents"), 10,
                 "the event on the program's page")
        self.assertTrue(driver.invoke("get_state")["answered"])
        app.publish({"phase": "idle"})

    def drop_link(self, url):
        """Drags `url` from another program's window and drops it on the main window's page."""
        driver = self.app.driver
        driver.execute("window.__dragArrived = false;"
                       "document.addEventListener('dragenter', () => { window.__dragArrived = true; });")
        source = subprocess.Popen([DRAG_SOURCE, url], env=self.app.env)
        try:
            window = wait_for(lambda: (lambda w: w[0] if w else None)(
                e2e.windows_with_role("drag-source")), 10, "the drag source's window")
            wait_for(lambda: e2e.window_info(window)["viewable"], 10, "the drag source to show")
            start = e2e.window_info(window)
            main = e2e.window_info(self.app.main)
            x, y = start["x"] + start["width"] // 2, start["y"] + start["height"] // 2
            target_x, target_y = main["x"] + main["width"] // 2, main["y"] + main["height"] // 2
            subprocess.run(["xdotool", "mousemove", str(x), str(y), "mousedown", "1"], check=True)
            for step in range(1, 21):
                subprocess.run(["xdotool", "mousemove", str(x + (target_x - x) * step // 20),
                                str(y + (target_y - y) * step // 20)], check=True)
                time.sleep(0.05)
            time.sleep(0.5)
            subprocess.run(["xdotool", "mouseup", "1"], check=True)
            time.sleep(1)
            self.assertTrue(driver.execute("return window.__dragArrived"),
                            "the dragged address reached the page")
        finally:
            source.terminate()
            source.wait(10)

    def test_7_closing_the_main_window_hides_it(self):
        app = self.app
        e2e.request_close(app.main)
        wait_for(lambda: not e2e.window_info(app.main)["viewable"], 10, "the main window to hide")
        self.assertIsNone(app.process.poll(), "the program lives on")
        self.assertTrue(app.driver.invoke("get_state")["answered"])

    def test_8_second_launch_brings_the_main_window_forward(self):
        app = self.app
        started = time.monotonic()
        self.assertEqual(app.launch_again(), 0)
        self.assertLess(time.monotonic() - started, 10)
        wait_for(lambda: e2e.window_info(app.main)["viewable"], 10, "the main window to show")
        wait_for(lambda: e2e.focused_window() == app.main, 10, "the main window to take focus")
        self.assertEqual(app.launch_again("--autostart"), 0)
        self.assertTrue(e2e.window_info(app.main)["viewable"], "a forwarded --autostart hides nothing")

    def test_8b_second_launch_leaves_a_minimised_main_window_minimised(self):
        app = self.app
        viewable = lambda: e2e.window_info(app.main)["viewable"]
        # Minimised as a window manager does it: the window is unmapped while still shown.
        subprocess.run(["xdotool", "windowunmap", str(app.main)], check=True)
        wait_for(lambda: not viewable(), 10, "the main window to be minimised")
        self.assertEqual(app.launch_again(), 0)
        time.sleep(1.5)
        self.assertFalse(viewable(), "a second launch does not restore a minimised window")
        self.assertIn("The urgency hint bit is set", e2e.properties(app.main),
                      "it asks for attention")
        # Opening the settings restores it.
        self.assertTrue(app.driver.invoke("open_settings")["answered"])
        wait_for(viewable, 10, "the main window to be restored")
        wait_for(lambda: e2e.focused_window() == app.main, 10, "the restored window's focus")

    def test_9_quit_ends_the_program_with_status_0(self):
        app = self.app
        try:
            app.driver.execute(
                "window.webkit.messageHandlers.voxlet.postMessage({command: 'quit_app', args: {}})")
        except WebDriverError:
            pass  # the program may end before the driver hears back
        self.assertEqual(app.process.wait(15), 0)


class StartsAndQuits(unittest.TestCase):
    """The program comes up and goes down cleanly again and again (under the sanitizers, with no
    report); each run ends through the page bridge's quit_app."""

    def test_starts_and_quits_many_times(self):
        runs = int(os.environ.get("VOXLET_E2E_STARTS", "8"))
        for run in range(runs):
            with self.subTest(run=run):
                app = App(automation=True)
                try:
                    try:
                        app.driver.execute("window.webkit.messageHandlers.voxlet.postMessage("
                                           "{command: 'quit_app', args: {}})")
                    except WebDriverError:
                        pass  # the program may end before the driver hears back
                    self.assertEqual(app.process.wait(30), 0)
                finally:
                    app.stop()


class LaunchAtLogin(unittest.TestCase):
    def test_autostart_starts_hidden(self):
        app = App("--autostart")
        try:
            tray_icon = os.path.join(app.runtime, "com.voxlet.desktop", "com.voxlet.desktop.png")
            wait_for(lambda: os.path.exists(tray_icon), 20, "the setup step (tray icon)")
            # The windows exist and the setup step ran; the main window stays hidden.
            wait_for(lambda: self._settled(app), 10, "both windows to be hidden")
            self.assertIsNone(app.process.poll())
            self.assertEqual(app.launch_again(), 0)
            wait_for(lambda: e2e.window_info(app.main)["viewable"], 10, "the main window to show")
        finally:
            app.stop()

    @staticmethod
    def _settled(app):
        return not e2e.window_info(app.main)["viewable"] and \
            not e2e.window_info(app.overlay)["viewable"]


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--artifacts", required=True)
    parser.add_argument("--drag-source", required=True)
    options, rest = parser.parse_known_args()
    BINARY, ARTIFACTS = os.path.abspath(options.binary), os.path.abspath(options.artifacts)
    DRAG_SOURCE = os.path.abspath(options.drag_source)
    if not os.environ.get("DISPLAY"):
        sys.exit("shell_e2e.py needs an X display; run it inside scripts/peers/with-xvfb")
    unittest.main(argv=[sys.argv[0], "-v", *rest])
