#!/usr/bin/env python3
"""Speak to text, the whole product at once: the real program under Xvfb signs in through its own
welcome card at the local service (offline recognition with pocketsphinx, sign-in approved at
once), a person holds the shortcut (XTest) while the virtual microphone plays a sentence spoken by
espeak-ng, and the transcript the service returned appears in another program's window. A program
killed while the service holds a result gets it back after a restart through the pending notice.
A person who lets go of Control and Alt a moment after Space gets a text full of characters the
layout lacks typed exactly into a busy program.

The test browser follows the sign-in; the program is looked at through WebKitWebDriver, which also
clicks its buttons. Screenshots of the whole screen and of the main window go to the artifacts.

Usage: speak_e2e.py --binary voxlet --service voxlet-local-service --target voxlet_text_target
                    --artifacts DIR
It starts its own peers (Xvfb, Secret Service, PulseAudio) and runs itself inside them.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
import wave

sys.dont_write_bytecode = True
SUPPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support")
sys.path.insert(0, SUPPORT)
import e2e_support as e2e  # noqa: E402
from e2e_support import wait_for  # noqa: E402

OPTIONS = None
SHORTCUT = "ctrl+alt+space"  # the default Control+Alt+Space, held down
# One short utterance per case.
FIRST_UTTERANCE = "the weather is nice today"
SECOND_UTTERANCE = "send the report today"
SPEECH_SINK = "voxlet_mic_feed"  # plays into the virtual microphone
# What the service answers in the typing case: nothing of it is on a US keyboard but the letters.
TYPOGRAPHIC = ("\u201cIt\u2019s ready\u201d \u2014 she said: \u2018d\u00e9j\u00e0 vu\u2019 "
               "\u2013 na\u00efve caf\u00e9, se\u00f1or\u2026 \U0001f600 \U0001f389")


def write_silence(path, seconds=1):
    """A silent 16 kHz WAV: the microphone's steady feed, so only the test's speech is heard."""
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(16000)
        out.writeframes(b"\0\0" * 16000 * seconds)


def speak_to_file(text, path):
    """`text` spoken by espeak-ng, as 16 kHz mono 16-bit, with a short pause either side."""
    raw = path + ".raw.wav"
    subprocess.run(["espeak-ng", "-v", "en-us", "-s", "140", "-w", raw, text], check=True)
    subprocess.run(["sox", raw, "-r", "16000", "-c", "1", "-b", "16", path, "pad", "0.2", "0.3"],
                   check=True)
    os.remove(raw)


class SpeakToText(unittest.TestCase):
    """One service and one program's folders for the whole class; the cases run in order."""

    @classmethod
    def setUpClass(cls):
        cls.started = time.monotonic()
        cls.artifacts = OPTIONS.artifacts
        cls.speech = tempfile.mkdtemp(prefix="voxlet-speak.")
        speak_to_file(FIRST_UTTERANCE, os.path.join(cls.speech, "first.wav"))
        speak_to_file(SECOND_UTTERANCE, os.path.join(cls.speech, "second.wav"))
        cls.service = e2e.LocalService(OPTIONS.service, cls.artifacts, "--auto-approve",
                                       "--transcriber", "pocketsphinx")
        cls.program = e2e.Program(OPTIONS.binary, cls.service, cls.artifacts)
        cls.driver = cls.program.start()
        cls.target = e2e.TextTarget(OPTIONS.target, cls.program.env)

    @classmethod
    def tearDownClass(cls):
        cls.target.stop()
        cls.program.remove()
        cls.service.stop()
        shutil.rmtree(cls.speech, ignore_errors=True)
        print(f"speak-to-text suite: {time.monotonic() - cls.started:.1f} s", file=sys.stderr)
        # Every run of the program wrote to this log (the killed one too).
        report = e2e.sanitizer_report(os.path.join(cls.artifacts, "voxlet.log"))
        if report:
            raise AssertionError("the program reported a memory or undefined-behaviour fault:\n" +
                                 report)

    # Helpers -------------------------------------------------------------------------------------

    def state(self):
        answer = self.driver.invoke("get_state")
        self.assertIn("value", answer, answer)
        return answer["value"]

    def phase(self):
        return self.state()["dictation"].get("phase")

    def screen(self, name):
        e2e.screenshot_of_screen(os.path.join(self.artifacts, f"{name}-screen.png"))

    def page(self, name):
        self.driver.save_screenshot(self.artifacts, f"{name}-main")

    def speak_holding_the_shortcut(self, utterance, target=None, slow_release=False):
        """Holds the shortcut in the focused target window, plays `utterance` into the microphone
        once the program records, and releases; answers the service's record of the dictation.
        With `slow_release` the person lets go of Space first and of Control and Alt only once
        the transcript is on its way, as people do."""
        target = target or self.target
        self.service.control("/control/clear", {})
        target.focus()
        self.assertEqual(e2e.focused_window(), target.window)
        subprocess.run(["xdotool", "keydown", SHORTCUT], check=True)
        try:
            wait_for(lambda: self.phase() == "recording", 20, "the shortcut to start a recording")
            speaking = subprocess.Popen(["paplay", "-d", SPEECH_SINK,
                                         os.path.join(self.speech, utterance)])
            time.sleep(0.8)  # mid-sentence, so the level meters show the speech
            self.screen(f"{os.path.splitext(utterance)[0]}-recording")
            self.assertEqual(speaking.wait(20), 0, "paplay could not play the sentence")
        finally:
            if slow_release:
                subprocess.run(["xdotool", "keyup", "space"], check=True)
                try:
                    dictation = wait_for(lambda: self.finished_dictation(), 60,
                                         "the service's transcript")
                    time.sleep(0.3)  # the transcript arrives while Control and Alt are down
                finally:
                    subprocess.run(["xdotool", "keyup", "ctrl+alt"], check=True)
                return dictation
            subprocess.run(["xdotool", "keyup", SHORTCUT], check=True)
        return wait_for(lambda: self.finished_dictation(), 60, "the service's transcript")

    def finished_dictation(self):
        """The one dictation the service knows of, once it has its outcome."""
        dictations = self.service.control("/control/dictations")
        self.assertLessEqual(len(dictations), 1, dictations)
        if dictations and dictations[0]["state"] not in ("recording", "queued", "transcribing"):
            return dictations[0]
        return None

    def pending_file(self):
        return os.path.join(self.program.settings_dir, "pending-result.json")

    # Cases ---------------------------------------------------------------------------------------

    def test_1_signs_in_through_the_welcome_card(self):
        driver = self.driver
        welcome = lambda: driver.text("[data-testid=welcome-card]") or ""
        wait_for(lambda: "Connect & get started" in welcome(), 15, "the welcome card")
        self.page("1-welcome")
        driver.click("[data-testid=connect]")
        try:
            wait_for(lambda: self.state()["account"]["connected"], 30, "the sign-in")
        except AssertionError:
            self.fail(f"no sign-in; browser: {self.program.browser_log_text()}")
        wait_for(lambda: driver.text("[data-testid=setup-card]") is not None, 15, "the setup card")
        self.page("1-connected")

    def test_2_the_transcript_appears_in_the_focused_window(self):
        dictation = self.speak_holding_the_shortcut("first.wav")
        self.assertEqual(dictation["state"], "complete", dictation)
        transcript = dictation["text"]
        self.assertTrue(transcript.strip(), f"pocketsphinx heard nothing in {FIRST_UTTERANCE!r}")
        print(f"pocketsphinx heard {FIRST_UTTERANCE!r} as {transcript!r}", file=sys.stderr)

        final = wait_for(lambda: (lambda d: d if d.get("phase") in ("success", "error") else None)(
            self.state()["dictation"]), 30, "the program to finish the dictation")
        self.assertEqual(final["phase"], "success", final)
        wait_for(lambda: self.target.text() == transcript, 10,
                 f"{transcript!r} in the target window (it holds {self.target.text()!r})")
        self.assertEqual(final["text"], transcript)
        self.assertTrue(final["delivery"]["inserted"], final)
        self.assertEqual(final["billed_seconds"], dictation["billed_seconds"])
        self.assertFalse(os.path.exists(self.pending_file()), "nothing left pending")
        wait_for(lambda: self.driver.text("[data-testid=result-text]") == transcript, 10,
                 "the result on the program's page")
        self.screen("2-typed")

    def test_3_a_killed_program_recovers_the_held_result_after_a_restart(self):
        before = self.target.text()
        # The service keeps the result from the audio connection; it still answers when asked.
        self.service.control("/control/switches", {"stream_mode": "no_result"})
        try:
            dictation = self.speak_holding_the_shortcut("second.wav")
        finally:
            self.service.control("/control/switches", {"stream_mode": "normal"})
        self.assertEqual(dictation["state"], "complete", dictation)
        transcript = dictation["text"]
        self.assertTrue(transcript.strip(), f"pocketsphinx heard nothing in {SECOND_UTTERANCE!r}")
        print(f"pocketsphinx heard {SECOND_UTTERANCE!r} as {transcript!r}", file=sys.stderr)
        self.assertEqual(self.phase(), "transcribing", "the program still waits for its result")
        with open(self.pending_file()) as pending:
            self.assertEqual(pending.read(), '{"id":"%s"}' % dictation["id"])
        self.page("3-waiting")

        self.program.kill()
        self.screen("3-killed")
        driver = self.program.start()
        self.__class__.driver = driver
        notice = wait_for(lambda: driver.text("[data-testid=pending-notice]"), 30,
                          "the pending notice after the restart")
        self.assertIn("A recording is waiting for its result.", notice)
        wait_for(lambda: self.state()["account"]["connected"], 30, "the sign-in to be restored")
        driver.execute("document.querySelector('[data-testid=pending-notice]')"
                       ".scrollIntoView({block: 'center'})")
        self.page("3-pending-notice")

        driver.click("[data-testid=pending-notice] button.primary")  # Recover last result
        wait_for(lambda: driver.text("[data-testid=result-text]") == transcript, 30,
                 f"{transcript!r} in the result card")
        last = self.state()["last"]
        self.assertEqual((last["phase"], last["text"], last["id"]),
                         ("success", transcript, dictation["id"]))
        self.assertEqual(last["delivery"], {"inserted": False, "copied": False,
                                            "message": "recovered"})
        self.assertEqual(last["billed_seconds"], dictation["billed_seconds"])
        self.assertEqual(driver.text("[data-testid=delivery]").strip(),
                         "Recovered without using any extra time. Copy it into your app.")
        self.assertIsNone(driver.text("[data-testid=pending-notice]"))
        self.assertFalse(os.path.exists(self.pending_file()), "nothing left pending")
        held = self.service.control(f"/control/dictations/{dictation['id']}")
        self.assertFalse(held["deleted"], "the service still holds the dictation")
        self.assertEqual(held["billed_seconds"], dictation["billed_seconds"], "billed once")

        # Nothing lost: the recovered text reaches another program through the clipboard.
        driver.execute("document.querySelector('[data-testid=result-card]').scrollIntoView()")
        driver.click("[data-testid=result-card] button.primary")  # Copy text
        wait_for(lambda: e2e.clipboard_as_others_see_it() == transcript, 10,
                 f"{transcript!r} on the clipboard")
        self.assertEqual(self.target.text(), before, "a recovered text is not typed anywhere")
        self.page("3-recovered")
        self.screen("3-recovered")

    def test_4_held_keys_and_characters_the_layout_lacks_reach_a_busy_program(self):
        busy = e2e.TextTarget(OPTIONS.target, self.program.env, keymap_delay_ms=200)
        self.service.control("/control/switches", {"result_text": TYPOGRAPHIC})
        try:
            dictation = self.speak_holding_the_shortcut("first.wav", target=busy,
                                                        slow_release=True)
            self.assertEqual((dictation["state"], dictation["text"]), ("complete", TYPOGRAPHIC))
            final = wait_for(lambda: (lambda d: d if d.get("phase") in ("success", "error")
                                      else None)(self.state()["dictation"]), 30,
                             "the program to finish the dictation")
            self.assertEqual(final["phase"], "success", final)
            wait_for(lambda: busy.text() == TYPOGRAPHIC, 20,
                     f"the text in the busy window (it holds {busy.text()!r})")
            self.assertTrue(final["delivery"]["inserted"], final)
            wait_for(lambda: self.driver.text("[data-testid=result-text]") == TYPOGRAPHIC, 10,
                     "the result on the program's page")
            self.screen("4-typed-into-a-busy-window")
        finally:
            self.service.control("/control/switches", {"result_text": None})
            busy.stop()


def main():
    global OPTIONS
    parser = argparse.ArgumentParser()
    for name in ("--binary", "--service", "--target", "--artifacts"):
        parser.add_argument(name, required=True, type=os.path.abspath)
    OPTIONS, rest = parser.parse_known_args()
    if os.environ.get("VOXLET_SPEAK_INSIDE_PEERS") != "1":
        # The microphone's steady feed is silence; each case plays its own sentence into it.
        scratch = tempfile.mkdtemp(prefix="voxlet-speak-feed.")
        try:
            feed = os.path.join(scratch, "silence.wav")
            write_silence(feed)
            env = dict(os.environ, VOXLET_PULSE_FEED=feed, VOXLET_SPEAK_INSIDE_PEERS="1")
            status = subprocess.run([os.path.join(SUPPORT, "with-desktop-peers"), sys.executable,
                                     os.path.abspath(__file__), *sys.argv[1:]], env=env).returncode
        finally:
            shutil.rmtree(scratch, ignore_errors=True)
        sys.exit(status)
    os.makedirs(OPTIONS.artifacts, exist_ok=True)
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
