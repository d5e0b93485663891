#!/usr/bin/env python3
"""The web interface inside the real program: Voxlet under Xvfb with a private PulseAudio server,
a private Secret Service and the local Voxlet service, driven through WebKitWebDriver with real
pointer and key input. Screenshots go to the artifacts folder.

Usage (run_ui_e2e.sh starts the peers around it):
    run_ui_e2e.sh python3 --binary build/debug/voxlet --service build/debug/service/voxlet-local-service \
              --artifacts DIR
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request
import ssl

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
import x11  # noqa: E402
from webdriver import WebDriver  # noqa: E402
from x11 import wait_for  # noqa: E402

BINARY = SERVICE = ARTIFACTS = None
TRANSCRIPT = "Meet me at the station at nine."
HERE = os.path.dirname(os.path.abspath(__file__))
DELIVERY_LINES = {
    "ready": "Copy your text into the app of your choice.",
    "focus_changed": "Your active window changed. Your text is here to copy.",
    "clipboard_failed": "Clipboard access failed. Your text is still here.",
    "insertion_failed": "The destination app blocked text insertion. Your text is ready to copy. "
                        "Review device setup or use copy/paste, especially for protected apps or "
                        "managed computers.",
}


class Driver(WebDriver):
    """WebDriver with elements, real input and screenshots saved as artifacts."""

    def find(self, css):
        """The element reference, as the driver gives it (usable as an action's origin)."""
        return self._call("POST", self._s("/element"), {"using": "css selector", "value": css})

    def click(self, css):
        reference = self.find(css)
        self._call("POST", self._s(f"/element/{next(iter(reference.values()))}/click"), {})

    def actions(self, *sources):
        self._call("POST", self._s("/actions"), {"actions": list(sources)})
        self._call("DELETE", self._s("/actions"))

    def text(self, css):
        return self.execute("const e = document.querySelector(arguments[0]); "
                            "return e ? e.innerText : null", css)

    def save_screenshot(self, name):
        # The web view paints after the DOM changes; wait for two frames and the window's repaint.
        self.execute_async("const done = arguments[arguments.length - 1]; "
                           "requestAnimationFrame(() => requestAnimationFrame(() => done(null)))")
        time.sleep(0.5)
        os.makedirs(ARTIFACTS, exist_ok=True)
        with open(os.path.join(ARTIFACTS, f"{name}.png"), "wb") as out:
            out.write(self.screenshot())


class LocalService:
    def __init__(self):
        self.data = tempfile.mkdtemp(prefix="voxlet-ui-service.")
        os.makedirs(ARTIFACTS, exist_ok=True)
        self.log = open(os.path.join(ARTIFACTS, "service.log"), "w")
        self.process = subprocess.Popen(
            [SERVICE, "--data-dir", self.data, "--auto-approve", "--transcriber",
             f"fixed:{TRANSCRIPT}"], stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the local service did not start (see {self.log.name})")
        start = json.loads(line)
        self.base_url, self.ca_file = start["base_url"], start["ca_file"]
        self.control_token = start["control_token"]

    def control(self, path):
        request = urllib.request.Request(self.base_url + path, headers={
            "Authorization": f"Bearer {self.control_token}"})
        context = ssl.create_default_context(cafile=self.ca_file)
        with urllib.request.urlopen(request, context=context, timeout=10) as response:
            return json.loads(response.read())

    def post(self, path, body):
        return self._send("POST", path, body)

    def delete(self, path):
        return self._send("DELETE", path, None)

    def _send(self, method, path, body):
        request = urllib.request.Request(
            self.base_url + path, method=method,
            data=None if body is None else json.dumps(body).encode(),
            headers={"Authorization": f"Bearer {self.control_token}",
                     "Content-Type": "application/json"})
        context = ssl.create_default_context(cafile=self.ca_file)
        with urllib.request.urlopen(request, context=context, timeout=10) as response:
            return json.loads(response.read() or b"null")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.data, ignore_errors=True)


class App:
    """The program in private folders, with the test's browser as the handler of https links."""

    def __init__(self, service):
        self.home = tempfile.mkdtemp(prefix="voxlet-ui-e2e.")
        runtime, config, data = (os.path.join(self.home, name) for name in ("run", "config", "data"))
        os.mkdir(runtime, 0o700)
        os.makedirs(os.path.join(data, "applications"))
        os.makedirs(config)
        self.browser_log = os.path.join(self.home, "browser.log")
        with open(os.path.join(data, "applications", "voxlet-test-browser.desktop"), "w") as out:
            out.write("[Desktop Entry]\nType=Application\nName=Voxlet test browser\n"
                      f"Exec={sys.executable} {os.path.join(HERE, 'follow_url.py')} %u\n"
                      "MimeType=x-scheme-handler/https;x-scheme-handler/http;\nNoDisplay=true\n")
        with open(os.path.join(config, "mimeapps.list"), "w") as out:
            out.write("[Default Applications]\nx-scheme-handler/https=voxlet-test-browser.desktop\n"
                      "x-scheme-handler/http=voxlet-test-browser.desktop\n")
        self.settings_dir = os.path.join(config, "com.voxlet.desktop")
        inspector = x11_free_port()
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                        XDG_DATA_HOME=data, XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        VOXLET_API_BASE_URL=service.base_url, VOXLET_SITE_URL=service.base_url,
                        VOXLET_EXTRA_CA_FILE=service.ca_file,
                        VOXLET_TEST_BROWSER_LOG=self.browser_log, VOXLET_AUTOMATION="1",
                        WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}")
        self.log = open(os.path.join(self.home, "voxlet.log"), "w")
        self.process = subprocess.Popen([BINARY], env=self.env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        wait_for(lambda: len(x11.windows_with_role("main")) == 1, 20, "the main window")
        port = x11_free_port()
        self.driver_process = subprocess.Popen(
            ["WebKitWebDriver", f"--port={port}", f"--target=127.0.0.1:{inspector}"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.driver = Driver(port)
        wait_for(self.driver.ready, 20, "WebKitWebDriver")
        self.driver.start_session()
        wait_for(lambda: self.driver.execute("return !!document.querySelector('h1')"), 20,
                 "the page's first snapshot")

    def stop(self):
        for process in (self.driver_process, self.process):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self.log.close()
        if os.path.exists(os.path.join(self.home, "voxlet.log")):
            shutil.copy(os.path.join(self.home, "voxlet.log"), os.path.join(ARTIFACTS, "voxlet.log"))
        shutil.rmtree(self.home, ignore_errors=True)


def x11_free_port():
    import socket
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def set_select(driver, label_id, value):
    """Chooses an option the way the list's change does (WebKit's pop-up menu is outside the page)."""
    driver.execute("""
        const select = document.getElementById(arguments[0]);
        select.value = arguments[1];
        select.dispatchEvent(new Event('change', {bubbles: true}));""", label_id, value)


class Interface(unittest.TestCase):
    """One program signed out at start; the tests run in order against it."""

    @classmethod
    def setUpClass(cls):
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.service = LocalService()
        cls.app = App(cls.service)
        cls.driver = cls.app.driver

    @classmethod
    def tearDownClass(cls):
        cls.app.stop()
        cls.service.stop()

    def state(self):
        answer = self.driver.invoke("get_state")
        self.assertIn("value", answer, answer)
        return answer["value"]

    def wait_text(self, css, expected, timeout=15):
        return wait_for(lambda: expected in (self.driver.text(css) or ""), timeout,
                        f"{expected!r} in {css}")

    def test_1_renders_the_cores_snapshot(self):
        driver, state = self.driver, self.state()
        self.wait_text("[data-testid=welcome-card]", "Connect & get started")
        header = driver.text(".header")
        self.assertIn(f"DESKTOP PREVIEW · {state['version']}", header)
        self.assertIsNone(driver.text("[data-testid=preview-banner]"), "no preview inside the program")
        self.assertEqual(driver.execute("return document.getElementById('setting-shortcut').value"),
                         state["settings"]["shortcut"])
        self.assertEqual(driver.execute("return document.title"), "Voxlet Desktop")
        driver.save_screenshot("main-welcome")

    def test_2_signs_in_from_the_welcome_card(self):
        driver = self.driver
        driver.click("[data-testid=connect]")
        try:
            wait_for(lambda: driver.text("[data-testid=setup-card]") is not None, 30, "the sign-in")
        except AssertionError:
            requests = [r["path"] for r in self.service.control("/control/requests")]
            self.fail(f"no sign-in; browser: {self._browser_log()}; service saw {requests}; "
                      f"account {self.state()['account']}; page: {driver.text('body')}")
        state = self.state()
        self.assertTrue(state["account"]["connected"])
        plan = state["account"]["quota"].get("plan")
        expected = {"free": "Free", "premium": "Premium", "api": "API Plan"}.get(plan, "Connected")
        self.assertEqual(driver.text("[data-testid=plan]"), expected)
        self.wait_text("[data-testid=setup-badge]", "Review setup")
        driver.save_screenshot("main-connected-setup-needed")

    def _browser_log(self):
        try:
            with open(self.app.browser_log) as log:
                return log.read().strip() or "nothing opened"
        except OSError:
            return "never started"

    def test_3_tests_the_microphone_and_switches_to_clipboard_mode(self):
        driver = self.driver
        driver.click("#setup-card .setup-row button")  # the microphone test
        self.wait_text("[data-testid=setup-badge]", "Ready", 30)
        self.assertEqual(self.state()["permissions"]["microphone"], "granted")
        driver.click("#setup-card .details-toggle")
        self.wait_text("[data-testid=microphone-badge]", "Allowed")
        driver.execute("""[...document.querySelectorAll('#setup-card button')]
            .find((b) => b.innerText === 'Use clipboard mode').click()""")
        wait_for(lambda: self.state()["settings"]["output"] == "clipboard", 10, "clipboard mode")
        self.assertEqual(driver.execute("return document.getElementById('setting-output').value"),
                         "clipboard")
        driver.save_screenshot("main-setup-ready")

    def test_4_a_dictation_by_the_record_button_shows_its_result(self):
        driver = self.driver
        driver.execute("document.querySelector('[data-testid=record-button]')"
                       ".scrollIntoView({block: 'center'})")
        button = driver.find("[data-testid=record-button]")
        driver.actions({"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"},
                        "actions": [{"type": "pointerMove", "origin": button, "x": 0, "y": 0},
                                    {"type": "pointerDown", "button": 0},
                                    {"type": "pause", "duration": 3000},
                                    {"type": "pointerUp", "button": 0}]})
        self.wait_text("[data-testid=result-text]", TRANSCRIPT, 45)
        last = self.state()["last"]
        # The line tells what the core's delivery did with the text.
        delivery = last.get("delivery") or {}
        expected = ("Inserted into your app." if delivery.get("inserted") else
                    "Copied to your clipboard." if delivery.get("copied") else
                    DELIVERY_LINES.get(delivery.get("message"), DELIVERY_LINES["ready"]))
        self.assertEqual(driver.text("[data-testid=delivery]").strip(), expected)
        billed = last["billed_seconds"]
        self.assertIn(f"{billed}s", driver.text("[data-testid=result-card] .card-heading"))
        driver.execute("document.querySelector('[data-testid=result-card]').scrollIntoView()")
        driver.save_screenshot("main-result")

    def test_5_the_overlay_shows_the_recording_phase(self):
        driver = self.driver
        main = driver.window_handle()
        self.assertIn("answered", driver.invoke("start_dictation"))
        try:
            for handle in driver.window_handles():
                driver.switch_to(handle)
                if driver.url().endswith("?overlay=1"):
                    break
            else:
                self.fail("WebDriver does not see the overlay's page")
            self.wait_text(".overlay-bar", "Listening", 20)
            wait_for(lambda: re.fullmatch(r"[1-9]\d*s", driver.text("[data-testid=overlay-small]")),
                     10, "the recording seconds to count")
            driver.save_screenshot("overlay-recording")
        finally:
            driver.switch_to(main)
            driver.invoke("cancel_dictation")
        wait_for(lambda: self.state()["dictation"]["phase"] not in
                 ("connecting", "recording", "uploading", "transcribing"), 20, "the cancel")

    def test_6_a_recorded_shortcut_is_saved_and_followed_by_the_core(self):
        driver = self.driver
        driver.click("#setting-shortcut")
        self.assertEqual(driver.execute("return document.getElementById('setting-shortcut').value"),
                         "Press your combination…")
        control, shift = "\ue009", "\ue008"
        driver.actions({"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": control}, {"type": "keyDown", "value": shift},
            {"type": "keyDown", "value": "k"}, {"type": "keyUp", "value": "k"},
            {"type": "keyUp", "value": shift}, {"type": "keyUp", "value": control}]})
        self.assertEqual(driver.execute("return document.getElementById('setting-shortcut').value"),
                         "Control+Shift+K")
        driver.click("#settings-card button.primary")
        self.wait_text("[data-testid=toast]", "Preferences saved")
        state = self.state()
        self.assertEqual(state["settings"]["shortcut"], "Control+Shift+K")
        self.assertEqual(state["shortcut"]["description"], "Control+Shift+K")
        self.wait_text(".key-caps", "Ctrl")
        self.assertEqual(driver.execute(
            "return [...document.querySelectorAll('.key-caps kbd')].map((k) => k.innerText)"),
            ["Ctrl", "\u21e7", "K"])

    def test_7_a_failed_save_shows_the_error_and_keeps_the_edits(self):
        driver = self.driver
        # A folder where the save writes its temporary file: refused even to root.
        blocker = os.path.join(self.app.settings_dir, "preferences.tmp")
        os.makedirs(blocker)
        try:
            set_select(driver, "setting-ui_language", "de")
            self.wait_text("h1", "Deine Stimme. Direkt hier.")
            driver.click("#settings-card button.primary")
            notice = wait_for(lambda: driver.text("[role=alert]"), 15, "the error notice")
            self.assertIn("Zurück zum Diktieren", notice)
            self.assertEqual(driver.execute(
                "return document.getElementById('setting-ui_language').value"), "de")
            self.assertNotEqual(self.state()["settings"]["ui_language"], "de")
            driver.execute("window.scrollTo(0, 0)")
            driver.save_screenshot("main-de-save-failed")
        finally:
            os.rmdir(blocker)
        driver.click("#settings-card button.primary")
        self.wait_text("[data-testid=toast]", "Einstellungen gespeichert")
        self.assertEqual(self.state()["settings"]["ui_language"], "de")
        driver.execute("window.scrollTo(0, 0)")
        driver.save_screenshot("main-de")


SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "AddressSanitizer:DEADLYSIGNAL")


class QuitsCleanly(unittest.TestCase):
    """Quitting while work is in flight (a recording, the start-up token refresh, a sign-out) ends
    the program with status 0 and, in a sanitizer build, no report."""

    @classmethod
    def setUpClass(cls):
        cls.service = LocalService()

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def setUp(self):
        self.service.post("/control/reset", {})
        self.service.delete("/control/http-faults")

    def test_quit_while_recording(self):
        app = self._signed_in_app()
        try:
            self.assertIn("answered", app.driver.invoke("start_dictation"))
            wait_for(lambda: self._phase(app) == "recording", 20, "the recording")
            self._quit(app)
        finally:
            app.stop()

    def test_quit_while_the_start_up_refresh_waits_for_the_service(self):
        app = self._signed_in_app()
        try:
            self._quit(app)
        finally:
            app.stop()
        seen = len(self._requests("/desktop/oauth/token"))
        self.service.post("/control/http-faults", {"method": "POST", "path": "/desktop/oauth/token",
                                                   "delay_ms": 8000, "times": 1})
        app = App(self.service)
        try:
            wait_for(lambda: len(self._requests("/desktop/oauth/token")) > seen, 20,
                     "the start-up token refresh")
            self._quit(app)
        finally:
            app.stop()

    def test_quit_while_signing_out(self):
        app = self._signed_in_app()
        try:
            self.service.post("/control/http-faults", {
                "method": "POST", "path": "/desktop/oauth/revoke", "delay_ms": 8000, "times": 1})
            app.driver.execute("window.webkit.messageHandlers.voxlet.postMessage("
                               "{command: 'sign_out', args: {}})")
            wait_for(lambda: self._requests("/desktop/oauth/revoke"), 20, "the revoke request")
            self._quit(app)
        finally:
            app.stop()

    def _signed_in_app(self):
        app = App(self.service)
        account = lambda: app.driver.invoke("get_state")["value"]["account"]  # noqa: E731
        try:
            # A sign-in kept by an earlier test is restored at start; otherwise sign in as a
            # person does, from the welcome card.
            try:
                wait_for(lambda: account()["connected"], 10, "the stored sign-in")
            except AssertionError:
                app.driver.click("[data-testid=connect]")
                wait_for(lambda: account()["connected"], 30, "the sign-in")
        except BaseException:
            app.stop()
            raise
        return app

    def _quit(self, app):
        try:
            app.driver.execute("window.webkit.messageHandlers.voxlet.postMessage("
                               "{command: 'quit_app', args: {}})")
        except Exception:  # noqa: BLE001 - the program may end before the driver hears back
            pass
        self.assertEqual(app.process.wait(30), 0)
        app.log.flush()
        with open(os.path.join(app.home, "voxlet.log"), errors="replace") as log:
            text = log.read()
        starts = [text.find(marker) for marker in SANITIZER_MARKERS if marker in text]
        if starts:
            self.fail("the program reported a memory or undefined-behaviour fault:\n" +
                      text[min(starts):][:6000])

    @staticmethod
    def _phase(app):
        return app.driver.invoke("get_state")["value"]["dictation"]["phase"]

    def _requests(self, path):
        return [r for r in self.service.control("/control/requests") if r["path"] == path]


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--service", required=True)
    parser.add_argument("--artifacts", required=True)
    options, rest = parser.parse_known_args()
    BINARY, SERVICE = os.path.abspath(options.binary), os.path.abspath(options.service)
    ARTIFACTS = os.path.abspath(options.artifacts)
    if not os.environ.get("DISPLAY") or not os.environ.get("PULSE_SERVER"):
        sys.exit("ui_e2e.py needs an X display and a PulseAudio server; run it through "
                 "run_ui_e2e.sh")
    unittest.main(argv=[sys.argv[0], "-v", *rest])
