#!/usr/bin/env python3
"""scripts/run end to end, the way a newcomer without a display meets it: it starts the local
service and the program under Xvfb with a virtual microphone that speaks, the program signs in
against the service and dictates, and stopping scripts/run stops everything it started.

The program is driven through its own command channel (WebKitWebDriver), as its page does.
Usage: run_e2e.py --repo REPO --artifacts DIR
"""
import argparse
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from e2e_support import connect_webdriver, free_port, listening, wait_for  # noqa: E402

REPO = None
ARTIFACTS = None


class ScriptsRun(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="voxlet-run-e2e.")
        self.data_home = os.path.join(self.home, "data")
        self.inspector = free_port()
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        # A cache of the test's own, so the model that scripts/run fetches on first use never lands in
        # (or comes from) the real user's cache.
        env.update(XDG_DATA_HOME=self.data_home, XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                   VOXLET_RUN_SKIP_BUILD="1",
                   VOXLET_AUTOMATION="1", WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{self.inspector}")
        env.pop("VOXLET_API_BASE_URL", None)
        self.log_path = os.path.join(self.home, "run.log")
        self.log = open(self.log_path, "w")
        self.run_process = subprocess.Popen([os.path.join(REPO, "scripts", "run")], env=env,
                                            stdout=self.log, stderr=subprocess.STDOUT,
                                            start_new_session=True)
        self.driver_process = None

    def tearDown(self):
        if self.driver_process is not None:
            self.driver_process.terminate()
            self.driver_process.wait(10)
        if self.run_process.poll() is None:
            os.killpg(self.run_process.pid, signal.SIGKILL)
            self.run_process.wait()
        self.log.close()
        if ARTIFACTS:
            os.makedirs(ARTIFACTS, exist_ok=True)
            shutil.copy(self.log_path, os.path.join(ARTIFACTS, f"{self._testMethodName}.log"))
        shutil.rmtree(self.home, ignore_errors=True)

    def service_port(self):
        with open(self.log_path) as log:
            for line in log:
                if "local Voxlet service at https://127.0.0.1:" in line:
                    return int(line.split("https://127.0.0.1:")[1].split()[0])
        return None

    def connect_driver(self):
        driver, self.driver_process = connect_webdriver(self.inspector, self.log)
        wait_for(lambda: driver.execute("return document.readyState") == "complete", 20,
                 "the main page")
        return driver

    def state(self, driver):
        answer = driver.invoke("get_state")
        self.assertNotIn("error", answer)
        return answer["value"]

    def test_signs_in_dictates_and_stops_everything(self):
        driver = self.connect_driver()
        service_port = self.service_port()
        self.assertIsNotNone(service_port, "scripts/run did not say where the service listens")

        # The sign-in goes through the browser stand-in and the auto-approving service.
        self.assertNotIn("error", driver.invoke("start_login"))
        wait_for(lambda: self.state(driver)["account"]["connected"], 60, "the sign-in")

        # The virtual microphone speaks; pocketsphinx must hear something in four seconds of it.
        self.assertNotIn("error", driver.invoke("start_dictation"))
        wait_for(lambda: self.state(driver)["dictation"]["phase"] == "recording", 30, "recording")
        time.sleep(4)
        self.assertNotIn("error", driver.invoke("stop_dictation"))
        final = wait_for(
            lambda: (lambda d: d if d["phase"] in ("success", "error") else None)(
                self.state(driver)["dictation"]), 120, "the dictation's end")
        self.assertEqual(final["phase"], "success", json.dumps(final))
        self.assertTrue(final.get("text", "").strip(), json.dumps(final))
        print(f"pocketsphinx heard: {final['text']!r}", file=sys.stderr)

        # The service saved the sign-in in the per-user data folder, owner-only.
        saved = os.path.join(self.data_home, "voxlet-local-service", "sign-ins.json")
        self.assertEqual(os.stat(saved).st_mode & 0o777, 0o600)
        with open(saved) as file:
            self.assertEqual(len(json.load(file)["grants"]), 1)

        # Stopping scripts/run alone stops the program and the service.
        self.run_process.send_signal(signal.SIGTERM)
        self.run_process.wait(30)
        wait_for(lambda: not listening(service_port), 10, "the service to stop")
        wait_for(lambda: not listening(self.inspector), 10, "the program to stop")


def main():
    global REPO, ARTIFACTS
    parser = argparse.ArgumentParser()
    parser.add_argument("--repo", required=True)
    parser.add_argument("--artifacts")
    args, rest = parser.parse_known_args()
    REPO, ARTIFACTS = os.path.abspath(args.repo), args.artifacts
    unittest.main(argv=[sys.argv[0], *rest], verbosity=2)


if __name__ == "__main__":
    main()
