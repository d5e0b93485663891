#!/usr/bin/env python3
"""The Windows program and its installer under Wine, on a private X server and a private prefix.

Wine has no WebView2 runtime, so the program finds none: it shows its dialog titled "Error" and
ends with the failure status when the dialog is closed; a launch with "--quit" meanwhile cannot
reach it and says so by its status. The installer installs for the user
alone, adds the Start-menu entry and the uninstall entry, starts the program (which then shows
that dialog), and its uninstaller takes all of it away again.

    shell_under_wine.py --program voxlet.exe [--installer voxlet-setup.exe] --artifacts DIR
Run under scripts/peers/with-xvfb.
"""
import argparse
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e" / "support"))
from e2e_support import screenshot_of_screen  # noqa: E402

ARGS = None
MISSING_RUNTIME = (
    "Voxlet needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
    "Download it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Voxlet "
    "again."
)
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.voxlet.desktop"


def wait_for(what, check, seconds=60):
    deadline = time.monotonic() + seconds
    while True:
        found = check()
        if found:
            return found
        if time.monotonic() > deadline:
            raise AssertionError(f"gave up waiting for {what}")
        time.sleep(0.1)


class WinePrefix:
    """A Wine prefix of its own, so an installation cannot meet another test's."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="voxlet-wine-")
        self.env = dict(os.environ, WINEPREFIX=self.folder, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")
        subprocess.run(["wineboot", "-i"], env=self.env, check=True, capture_output=True)
        self.wait()

    def run(self, *command, **options):
        return subprocess.run(["wine", *command], env=self.env, capture_output=True, text=True,
                              **options)

    def run_detached(self, *command, timeout):
        """Runs a program that starts others: they inherit its output, so it is not captured."""
        return subprocess.run(["wine", *command], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, timeout=timeout).returncode

    def start(self, *command):
        return subprocess.Popen(["wine", *command], env=self.env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def wait(self):
        """Returns once every program of the prefix has ended."""
        subprocess.run(["wineserver", "-w"], env=self.env, check=True, timeout=120)

    def unix_path(self, windows_path):
        return subprocess.run(["winepath", "-u", windows_path], env=self.env, check=True,
                              capture_output=True, text=True).stdout.strip()

    def folder_of(self, variable):
        out = self.run("cmd", "/c", f"echo %{variable}%", check=True).stdout.strip()
        return pathlib.Path(self.unix_path(out))

    def registry_value(self, key, name):
        answer = self.run("reg", "query", key, "/v", name)
        if answer.returncode != 0:
            return None
        for line in answer.stdout.splitlines():
            parts = line.split(None, 2)
            if len(parts) == 3 and parts[0] == name:
                return parts[2].strip()
        return None

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)


def error_dialog():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Error$"],
                           capture_output=True, text=True)
    windows = found.stdout.split()
    return windows[0] if windows else None


def close_dialog(window):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False)
    subprocess.run(["xdotool", "key", "--window", window, "Return"], check=True)


class WindowsProgramUnderWine(unittest.TestCase):
    def setUp(self):
        self.prefix = WinePrefix()
        self.addCleanup(self.prefix.close)

    def shot(self, name):
        os.makedirs(ARGS.artifacts, exist_ok=True)
        path = os.path.join(ARGS.artifacts, f"{name}.png")
        screenshot_of_screen(path)
        return path

    def test_without_a_runtime_the_program_says_so_and_ends_with_the_failure_status(self):
        program = self.prefix.start(ARGS.program)
        dialog = wait_for("the dialog titled Error", error_dialog)
        self.shot("windows-no-webview2-runtime")
        # No window of the program comes up behind the dialog.
        titles = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "Voxlet"],
                                capture_output=True, text=True).stdout.split()
        self.assertEqual(titles, [])
        close_dialog(dialog)
        _, stderr = program.communicate(timeout=60)
        self.assertEqual(program.returncode, 1)
        self.assertIn("Voxlet could not start: " + MISSING_RUNTIME, stderr)

    def test_quit_ends_nothing_alone_and_reports_a_copy_that_cannot_take_it(self):
        if ARGS.installer is None:
            self.skipTest("this build has no program, only the shell's start")
        # Nothing runs: there is nothing to end, so nothing starts either.
        alone = self.prefix.run(ARGS.program, "--quit", timeout=60)
        self.assertEqual(alone.returncode, 0, alone.stderr)
        self.assertIsNone(error_dialog())
        # A copy still starting (here: telling that it has no runtime) cannot take the request.
        # The asking launch says so by its status alone, as the uninstaller reads it: a dialog
        # would keep it from ending.
        program = self.prefix.start(ARGS.program)
        dialog = wait_for("the dialog titled Error", error_dialog)
        asking = self.prefix.run(ARGS.program, "--quit", timeout=60)
        self.assertEqual(asking.returncode, 1, asking.stderr)
        close_dialog(dialog)
        program.communicate(timeout=60)
        self.assertEqual(program.returncode, 1)

    def test_installs_for_the_user_starts_and_uninstalls_without_a_trace(self):
        if ARGS.installer is None:
            self.skipTest("this build has no installer (no program target)")
        self.assertEqual(self.prefix.run_detached(ARGS.installer, "/S", timeout=120), 0)

        programs = self.prefix.folder_of("LOCALAPPDATA") / "Programs" / "Voxlet"
        shortcut = (self.prefix.folder_of("APPDATA") / "Microsoft" / "Windows" / "Start Menu" /
                    "Programs" / "Voxlet.lnk")
        self.assertEqual(sorted(p.name for p in programs.iterdir()),
                         ["uninstall.exe", "voxlet.exe"])
        self.assertEqual((programs / "voxlet.exe").read_bytes(),
                         pathlib.Path(ARGS.program).read_bytes())
        self.assertTrue(shortcut.is_file(), shortcut)
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "DisplayName"), "Voxlet")
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "DisplayVersion"), "0.1.3")
        uninstall = self.prefix.registry_value(UNINSTALL_KEY, "UninstallString")
        self.assertTrue(uninstall and uninstall.strip('"').lower().endswith(r"\uninstall.exe"),
                        uninstall)
        # Nothing went to the machine-wide places that need an administrator.
        machine_key = UNINSTALL_KEY.replace("HKCU", "HKLM")
        self.assertIsNone(self.prefix.registry_value(machine_key, "DisplayName"))

        # The installer started the program, which (without a runtime here) says so.
        wait_for("the installed program's dialog", error_dialog)
        self.shot("windows-installer-started-program")

        self.assertEqual(self.prefix.run_detached(uninstall.strip('"'), "/S", timeout=120), 0)
        # The uninstaller carries on from a copy of itself; it is done when the prefix is idle.
        self.prefix.wait()
        self.assertFalse(programs.exists(), list(programs.iterdir()) if programs.exists() else "")
        self.assertFalse(shortcut.exists())
        self.assertIsNone(self.prefix.registry_value(UNINSTALL_KEY, "DisplayName"))
        self.assertIsNone(error_dialog(), "the program still runs after the uninstallation")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--installer")
    parser.add_argument("--artifacts", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
