#!/usr/bin/env python3
"""The shipped Windows program and its installer under Wine, on a private X server and a private
prefix.

Wine has no WebView2 runtime, so the program finds none: it shows its dialog titled "Error" and
ends with the failure status when the dialog is closed. A later launch meanwhile hears that it is
ending, and a launch with "--quit" ends it, as an installer asks. The installer walks a person
through its pages (screenshots of each go to the artifacts folder), installs for the user alone,
adds the Start-menu entry and the uninstall entry, and starts the program; an update over it ends
the running program and keeps the settings; the uninstaller takes the program away and leaves the
settings unless asked to remove them.

    shell_under_wine.py --program voxlet.exe [--installer voxlet-setup.exe
                        --credentials voxlet_windows_credentials_test.exe] --artifacts DIR
Run under scripts/peers/with-xvfb.
"""
import argparse
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time
import struct
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "e2e" / "support"))
from e2e_support import screenshot_of_screen  # noqa: E402

ARGS = None
MISSING_RUNTIME = (
    "Voxlet needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer. "
    "Download it from https://developer.microsoft.com/microsoft-edge/webview2/ and start Voxlet "
    "again."
)
SERVICE = "https://api.voxlet.app"
SIGN_IN = '{"client_id":"c-1","refresh_token":"kept"}'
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

    def sign_in(self):
        """The sign-in the prefix's Credential Manager keeps for the service, or "none"."""
        return self.run(ARGS.credentials, "--read-credential", SERVICE, check=True).stdout

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, check=False)
        shutil.rmtree(self.folder, ignore_errors=True)


def dialogs(title="^Error$"):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", title],
                           capture_output=True, text=True)
    return found.stdout.split()


def error_dialog():
    windows = dialogs()
    return windows[0] if windows else None


def press(window, key):
    subprocess.run(["xdotool", "windowactivate", "--sync", window], check=False,
                   capture_output=True)
    subprocess.run(["xdotool", "key", "--window", window, key], check=True)


def close_dialog(window):
    press(window, "Return")


def resources(program):
    """The resources of a PE file: {(type, id): bytes} for numbered types and names."""
    data = pathlib.Path(program).read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    # PE32+: the data directories start 112 bytes into the optional header; resources are third.
    resource_rva = struct.unpack_from("<I", data, optional + 112 + 2 * 8)[0]
    table = []
    for index in range(sections):
        at = optional + optional_size + 40 * index
        virtual_size, virtual_address, raw_size, raw_pointer = struct.unpack_from("<IIII", data,
                                                                                  at + 8)
        table.append((virtual_address, max(virtual_size, raw_size), raw_pointer))

    def offset(rva):
        for address, size, pointer in table:
            if address <= rva < address + size:
                return rva - address + pointer
        raise AssertionError(f"no section holds {rva:#x}")

    base = offset(resource_rva)

    def entries(directory):
        named, numbered = struct.unpack_from("<HH", data, directory + 12)
        for index in range(named + numbered):
            key, target = struct.unpack_from("<II", data, directory + 16 + 8 * index)
            yield key, target

    found = {}
    for kind, kind_target in entries(base):
        for name, name_target in entries(base + (kind_target & 0x7FFFFFFF)):
            for _, language_target in entries(base + (name_target & 0x7FFFFFFF)):
                rva, size = struct.unpack_from("<II", data, base + language_target)
                found[(kind, name)] = data[offset(rva):offset(rva) + size]
    return found


def version_strings(block):
    """The StringFileInfo values of a version resource, and its VS_FIXEDFILEINFO flags."""
    fixed = block.index(struct.pack("<I", 0xFEEF04BD))
    flags = struct.unpack_from("<I", block, fixed + 40)[0]
    text = block.decode("utf-16-le", errors="replace")
    values = {}
    for key in ("CompanyName", "FileDescription", "FileVersion", "LegalCopyright",
                "OriginalFilename", "ProductName", "ProductVersion", "PrivateBuild"):
        at = text.find(key + "\0")
        if at >= 0:
            rest = text[at + len(key):].lstrip("\0")
            values[key] = rest.split("\0", 1)[0]
    return values, flags


class ShippedProgram(unittest.TestCase):
    """What a person gets in the installer, read from the file."""

    def test_is_stripped_and_carries_its_version_and_manifest(self):
        if ARGS.installer is None:
            self.skipTest("this build has no program, only the shell's start")
        sections = subprocess.run(["x86_64-w64-mingw32-objdump", "-h", ARGS.program],
                                  capture_output=True, text=True, check=True).stdout
        self.assertNotIn(".debug", sections)
        found = resources(ARGS.program)
        values, flags = version_strings(found[(16, 1)])
        self.assertEqual(values["ProductName"], "Voxlet")
        self.assertEqual(values["ProductVersion"], "0.1.3")
        self.assertEqual(values["FileVersion"], "0.1.3")
        self.assertEqual(values["OriginalFilename"], "voxlet.exe")
        self.assertRegex(values["LegalCopyright"], r"^Copyright © \d{4} Voxlet\.")
        # Built without the development switches: no test commands, no short test timings, no
        # developer tools in the web view (the flags and the value say which build it is).
        self.assertEqual(flags, 0)
        self.assertNotIn("PrivateBuild", values)
        manifest = found[(24, 1)].decode("utf-8")
        for expected in ('level="asInvoker"', "PerMonitorV2", "Microsoft.Windows.Common-Controls",
                         'version="6.0.0.0"', "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"):
            self.assertIn(expected, manifest)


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

    def test_a_later_launch_hears_the_start_failed_and_quit_ends_it(self):
        if ARGS.installer is None:
            self.skipTest("this build has no program, only the shell's start")
        # Nothing runs: there is nothing to end, so nothing starts either.
        alone = self.prefix.run(ARGS.program, "--quit", timeout=60)
        self.assertEqual(alone.returncode, 0, alone.stderr)
        self.assertIsNone(error_dialog())

        program = self.prefix.start(ARGS.program)
        first = wait_for("the dialog titled Error", error_dialog)
        # A plain launch is told the truth in a dialog of its own: the first is ending.
        later = self.prefix.start(ARGS.program)
        second = wait_for("the later launch's dialog",
                          lambda: [w for w in dialogs() if w != first])[0]
        self.shot("windows-later-launch-while-ending")
        close_dialog(second)
        later.communicate(timeout=60)
        self.assertEqual(later.returncode, 1)
        self.assertEqual(dialogs(), [first])

        # Asked to quit, as an installer asks, the failed start closes its dialog and ends.
        asking = self.prefix.run(ARGS.program, "--quit", timeout=60)
        self.assertEqual(asking.returncode, 0, asking.stderr)
        program.communicate(timeout=30)
        self.assertEqual(program.returncode, 1)
        self.assertEqual(dialogs(), [])

    def wizard(self, title):
        # The uninstaller's title ends in a blank.
        return wait_for(f"the window {title}", lambda: dialogs(f"^{title} ?$"))[0]

    def page(self, window, name, key="Return"):
        """Screenshots the page on show, then moves on with `key` (the default button)."""
        time.sleep(1.5)
        self.shot(name)
        press(window, key)

    def test_installs_updates_and_uninstalls_keeping_the_settings_and_sign_in(self):
        if ARGS.installer is None or ARGS.credentials is None:
            self.skipTest("this build has no installer (no program target)")
        programs = self.prefix.folder_of("LOCALAPPDATA") / "Programs" / "Voxlet"
        shortcut = (self.prefix.folder_of("APPDATA") / "Microsoft" / "Windows" / "Start Menu" /
                    "Programs" / "Voxlet.lnk")
        settings = self.prefix.folder_of("APPDATA") / "com.voxlet.desktop" / "preferences.json"

        # A person's installation: welcome, folder, progress, finish with "Start Voxlet" ticked.
        installer = subprocess.Popen(["wine", ARGS.installer], env=self.prefix.env,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        window = self.wizard("Voxlet 0.1.3 Setup")
        self.page(window, "windows-installer-1-welcome")
        self.page(window, "windows-installer-2-folder")
        wait_for("the installation", lambda: self.prefix.registry_value(UNINSTALL_KEY,
                                                                        "DisplayVersion"))
        self.page(window, "windows-installer-3-finish")
        installer.wait(timeout=60)
        self.assertEqual(installer.returncode, 0)
        # Finish started the program, which (without a runtime here) says so.
        started = wait_for("the installed program's dialog", error_dialog)

        self.assertEqual(sorted(p.name for p in programs.iterdir()),
                         ["uninstall.exe", "voxlet.exe"])
        self.assertEqual((programs / "voxlet.exe").read_bytes(),
                         pathlib.Path(ARGS.program).read_bytes())
        self.assertTrue(shortcut.is_file(), shortcut)
        entry = {name: self.prefix.registry_value(UNINSTALL_KEY, name) for name in (
            "DisplayName", "DisplayVersion", "Publisher", "DisplayIcon", "InstallLocation",
            "UninstallString", "QuietUninstallString", "EstimatedSize", "InstallDate",
            "URLInfoAbout", "NoModify", "NoRepair")}
        self.assertEqual(entry["DisplayName"], "Voxlet")
        self.assertEqual(entry["DisplayVersion"], "0.1.3")
        self.assertEqual(entry["Publisher"], "Voxlet")
        self.assertTrue(entry["DisplayIcon"].lower().endswith(r"\voxlet.exe,0"), entry)
        self.assertTrue(entry["UninstallString"].strip('"').lower().endswith(r"\uninstall.exe"),
                        entry)
        self.assertTrue(entry["QuietUninstallString"].endswith(" /S"), entry)
        # In KiB, as the list of installed programs shows it: about the size of the program.
        size = int(entry["EstimatedSize"], 16) * 1024
        self.assertLess(abs(size - (programs / "voxlet.exe").stat().st_size), 2 * 1024 * 1024)
        self.assertRegex(entry["InstallDate"], r"^20\d{6}$")
        self.assertEqual(entry["URLInfoAbout"], "https://voxlet.app")
        self.assertEqual((entry["NoModify"], entry["NoRepair"]), ("0x1", "0x1"))
        # Nothing went to the machine-wide places that need an administrator.
        machine_key = UNINSTALL_KEY.replace("HKCU", "HKLM")
        self.assertIsNone(self.prefix.registry_value(machine_key, "DisplayName"))

        # The person's settings, which an update and a plain uninstallation keep.
        settings.parent.mkdir(parents=True, exist_ok=True)
        settings.write_text(json.dumps({"shortcut": "Control+Alt+K"}))
        kept = settings.read_bytes()
        # And the sign-in, as the program keeps it in the Credential Manager.
        self.assertEqual(self.prefix.run(ARGS.credentials, "--write-credential", SERVICE, SIGN_IN,
                                         check=True).returncode, 0)
        self.assertEqual(self.prefix.sign_in(), "secret:" + SIGN_IN)

        # An update over the running program: it is asked to quit and ends at once (not after
        # the 15 seconds that would end it by force), and the update starts it again.
        began = time.monotonic()
        self.assertEqual(self.prefix.run_detached(ARGS.installer, "/S", timeout=120), 0)
        self.assertLess(time.monotonic() - began, 12)
        self.assertNotIn(started, dialogs())
        restarted = wait_for("the updated program's dialog", error_dialog)
        self.assertEqual(settings.read_bytes(), kept)
        self.assertEqual(self.prefix.sign_in(), "secret:" + SIGN_IN)
        self.assertEqual(self.prefix.registry_value(UNINSTALL_KEY, "DisplayVersion"), "0.1.3")

        # A person's uninstallation: the confirmation, the choice (settings kept), the end.
        uninstaller = subprocess.Popen(["wine", str(programs / "uninstall.exe")],
                                       env=self.prefix.env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)
        window = self.wizard("Uninstall Voxlet")
        self.page(window, "windows-uninstaller-1-confirm")
        self.page(window, "windows-uninstaller-2-choice")
        wait_for("the removal", lambda: not programs.exists())
        self.page(window, "windows-uninstaller-3-finish")
        uninstaller.wait(timeout=60)
        # The uninstaller carries on from a copy of itself; it is done when the prefix is idle.
        self.prefix.wait()
        self.assertFalse(programs.exists(), list(programs.iterdir()) if programs.exists() else "")
        self.assertFalse(shortcut.exists())
        self.assertIsNone(self.prefix.registry_value(UNINSTALL_KEY, "DisplayName"))
        self.assertNotIn(restarted, dialogs())
        self.assertEqual(dialogs(), [], "the program still runs after the uninstallation")
        self.assertEqual(settings.read_bytes(), kept)
        self.assertEqual(self.prefix.sign_in(), "secret:" + SIGN_IN)

        # Asked to, the uninstaller removes the settings too.
        self.assertEqual(self.prefix.run_detached(ARGS.installer, "/S", timeout=120), 0)
        self.assertEqual(dialogs(), [], "a silent installation starts nothing that was not running")
        self.assertEqual(self.prefix.run_detached(str(programs / "uninstall.exe"), "/S",
                                                  "/REMOVESETTINGS", timeout=120), 0)
        self.prefix.wait()
        self.assertFalse(programs.exists())
        self.assertFalse(settings.parent.exists())
        self.assertEqual(self.prefix.sign_in(), "none")


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--installer")
    parser.add_argument("--credentials", help="a program that writes and reads a sign-in")
    parser.add_argument("--artifacts", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0], "-v", *rest])


if __name__ == "__main__":
    main()
