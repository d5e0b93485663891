#!/usr/bin/env python3
"""The web interface inside the real program: Voxlet under Xvfb with a private PulseAudio server,
a private Secret Service and the local Voxlet service, driven through WebKitWebDriver with real
pointer and key input. Screenshots go to the artifacts folder.

Usage (tests/e2e/support/with-desktop-peers starts the peers around it):
    with-desktop-peers python3 ui_e2e.py --binary build/debug/voxlet \
        --service build/debug/service/voxlet-local-service --artifacts DIR
"""
import argparse
import os
import re
import sys
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import e2e_support as e2e  # noqa: E402
from e2e_support import wait_for  # noqa: E402

BINARY = SERVICE = ARTIFACTS = None
TRANSCRIPT = "Meet me at the station at nine."
DELIVERY_LINES = {
    "ready": "Copy your text into the app of your choice.",
    "focus_changed": "Your active window changed. Your text is here to copy.",
    "clipboard_failed": "Clipboard access failed. Your text is still here.",
    "insertion_failed": "The destination app blocked text insertion. Your text is ready to copy. "
                        "Review device setup or use copy/paste, especially for protected apps or "
                        "managed computers.",
}


# One service for the whole run: the keyring is shared too, so a sign-in left by one test belongs
# to the service the next test talks to.
LOCAL_SERVICE = None


def setUpModule():
    global LOCAL_SERVICE
    os.makedirs(ARTIFACTS, exist_ok=True)
    LOCAL_SERVICE = e2e.LocalService(SERVICE, ARTIFACTS, "--auto-approve", "--transcriber",
                                     f"fixed:{TRANSCRIPT}")


def tearDownModule():
    LOCAL_SERVICE.stop()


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
        cls.service = LOCAL_SERVICE
        cls.app = e2e.Program(BINARY, cls.service, ARTIFACTS)
        cls.driver = cls.app.start()

    @classmethod
    def tearDownClass(cls):
        cls.app.remove()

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
        driver.save_screenshot(ARTIFACTS, "main-welcome")

    def test_2_signs_in_from_the_welcome_card(self):
        driver = self.driver
        driver.click("[data-testid=connect]")
        try:
            wait_for(lambda: driver.text("[data-testid=setup-card]") is not None, 30, "the sign-in")
        except AssertionError:
            requests = [r["path"] for r in self.service.control("/control/requests")]
            self.fail(f"no sign-in; browser: {self.app.browser_log_text()}; service saw {requests}; "
                      f"account {self.state()['account']}; page: {driver.text('body')}")
        state = self.state()
        self.assertTrue(state["account"]["connected"])
        plan = state["account"]["quota"].get("plan")
        expected = {"free": "Free", "premium": "Premium", "api": "API Plan"}.get(plan, "Connected")
        self.assertEqual(driver.text("[data-testid=plan]"), expected)
        self.wait_text("[data-testid=setup-badge]", "Review setup")
        driver.save_screenshot(ARTIFACTS, "main-connected-setup-needed")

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
        # The page renders the new settings after the core has stored them.
        wait_for(lambda: driver.execute(
            "return document.getElementById('setting-output').value") == "clipboard", 10,
            "the output list following the settings")
        driver.save_screenshot(ARTIFACTS, "main-setup-ready")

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
        driver.save_screenshot(ARTIFACTS, "main-result")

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
            driver.save_screenshot(ARTIFACTS, "overlay-recording")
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
            driver.save_screenshot(ARTIFACTS, "main-de-save-failed")
        finally:
            os.rmdir(blocker)
        driver.click("#settings-card button.primary")
        self.wait_text("[data-testid=toast]", "Einstellungen gespeichert")
        self.assertEqual(self.state()["settings"]["ui_language"], "de")
        driver.execute("window.scrollTo(0, 0)")
        driver.save_screenshot(ARTIFACTS, "main-de")


class QuitsCleanly(unittest.TestCase):
    """Quitting while work is in flight (a recording, the start-up token refresh, a sign-out) ends
    the program with status 0 and, in a sanitizer build, no report."""

    @classmethod
    def setUpClass(cls):
        cls.artifacts = os.path.join(ARTIFACTS, "quit")
        cls.service = LOCAL_SERVICE

    def setUp(self):
        # Back to the service's defaults, without any fault an earlier test switched on.
        self.service.control("/control/reset", {})

    def test_quit_while_recording(self):
        app = self._signed_in_program()
        try:
            self.assertIn("answered", app.driver.invoke("start_dictation"))
            try:
                wait_for(lambda: self._state(app)["dictation"]["phase"] == "recording", 20,
                         "the recording")
            except AssertionError:
                self.fail(f"no recording: {self._state(app)['dictation']}")
            self._quit(app)
        finally:
            app.remove()

    def test_quit_while_the_stream_is_set_up_leaves_nothing_pending(self):
        # The person quits while the service has created the dictation and the stream is still
        # opening; the program tells the service before it goes, so the next start is clean.
        app = self._signed_in_program()
        try:
            # Only this test's dictation counts; an earlier test's stays in the service's records.
            self.service.control("/control/clear", {})
            self.service.control("/control/switches", {"ready_delay_ms": 1000})
            self.assertIn("answered", app.driver.invoke("start_dictation"))
            wait_for(lambda: [r for r in self.service.control("/control/requests")
                              if r["path"].startswith("/desktop/stream/")], 20,
                     "the stream's handshake")
            self._quit(app)
            dictations = self.service.control("/control/dictations")
            self.assertEqual([d["deleted"] for d in dictations], [True])

            self.service.control("/control/reset", {})
            app.start()
            wait_for(lambda: self._state(app)["account"]["connected"], 30, "the restore")
            self.assertIsNone(self._state(app)["pending"])
            self.assertIn("answered", app.driver.invoke("start_dictation"))
            wait_for(lambda: self._state(app)["dictation"]["phase"] == "recording", 20,
                     "the recording")
            app.driver.save_screenshot(self.artifacts, "recording-after-a-quit-during-set-up")
            self._quit(app)
        finally:
            app.remove()

    def test_quit_while_the_start_up_refresh_waits_for_the_service(self):
        app = self._signed_in_program()
        try:
            self._quit(app)
            seen = len(self._requests("/desktop/oauth/token"))
            self.service.control("/control/http-faults", {
                "method": "POST", "path": "/desktop/oauth/token", "delay_ms": 8000, "times": 1})
            # The same folders and keyring: the start-up restores the sign-in with a refresh.
            app.start()
            wait_for(lambda: len(self._requests("/desktop/oauth/token")) > seen, 20,
                     "the start-up token refresh")
            self._quit(app)
        finally:
            app.remove()

    def test_quit_while_signing_out(self):
        app = self._signed_in_program()
        try:
            self.service.control("/control/http-faults", {
                "method": "POST", "path": "/desktop/oauth/revoke", "delay_ms": 8000, "times": 1})
            app.driver.execute("window.webkit.messageHandlers.voxlet.postMessage("
                               "{command: 'sign_out', args: {}})")
            wait_for(lambda: self._requests("/desktop/oauth/revoke"), 20, "the revoke request")
            self._quit(app)
        finally:
            app.remove()

    def _signed_in_program(self):
        app = e2e.Program(BINARY, self.service, self.artifacts)
        try:
            app.start()
            # A sign-in that an earlier test left in the keyring is restored; without one, this
            # program signs in from its welcome card, as a person does.
            wait_for(lambda: not self._state(app)["account"]["connecting"], 30, "the restore")
            if not self._state(app)["account"]["connected"]:
                app.driver.click("[data-testid=connect]")
            wait_for(lambda: self._state(app)["account"]["connected"], 30, "the sign-in")
        except BaseException:
            app.remove()
            raise
        return app

    def _quit(self, app):
        try:
            app.driver.execute("window.webkit.messageHandlers.voxlet.postMessage("
                               "{command: 'quit_app', args: {}})")
        except e2e.WebDriverError:
            pass  # the program may end before the driver hears back
        self.assertEqual(app.process.wait(30), 0)
        app.stop()
        app.log.flush()
        report = e2e.sanitizer_report(app.log_path)
        self.assertIsNone(report, f"the program reported a memory or undefined-behaviour fault:\n"
                                  f"{report}")

    @staticmethod
    def _state(app):
        return app.driver.invoke("get_state")["value"]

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
                 "tests/e2e/support/with-desktop-peers")
    unittest.main(argv=[sys.argv[0], "-v", *rest])
