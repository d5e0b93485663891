#!/usr/bin/env python3
"""The performance figures of the desktop program, each beside its reference where it has one.
Runs inside the peers bench/run starts (Xvfb, a private Secret Service, a private PulseAudio with
a virtual microphone) and starts the local Voxlet service itself. Needs a build made with the
`bench` preset, whose program reports the moments timed here on stderr.

Usage: figures.py BUILD_DIR RUNS
"""
import base64
import ctypes
import hashlib
import json
import os
import queue
import re
import secrets
import shutil
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.error
import urllib.parse
import urllib.request

IDLE_SECONDS = int(os.environ.get("VOXLET_BENCH_IDLE_SECONDS", "60"))
SETTLE_SECONDS = 3  # after the first paint, before memory is read
HOLD_SECONDS = 1.5  # how long the shortcut is held for each dictation
TRANSCRIPT = "hello"
STREAM_SHORT, STREAM_LONG = 3, 9  # seconds of audio per dictation for the CPU figure
SOAK_WARM_UP, SOAK_DICTATIONS = 10, 100  # dictations before the first reading, and after it
SOAK_HOLD_SECONDS = 1.0


def now_ms():
    return time.time() * 1000.0


def median(values):
    return statistics.median(values) if values else float("nan")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[round(fraction * (len(ordered) - 1))] if ordered else float("nan")


# ---- processes -------------------------------------------------------------------------------

def process_tree(root):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as stat:
                    parent = int(stat.read().rsplit(")", 1)[1].split()[1])
                children.setdefault(parent, []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, pending = [], [root]
    while pending:
        pid = pending.pop()
        found.append(pid)
        pending.extend(children.get(pid, []))
    return found


def pss_mib(root):
    """PSS of a process and all its descendants (the WebKit web and network processes)."""
    total = 0
    for pid in process_tree(root):
        try:
            with open(f"/proc/{pid}/smaps_rollup") as rollup:
                for line in rollup:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024.0


def activity(root):
    """Context switches of each thread of a process tree so far, and the tree's CPU seconds."""
    switches, ticks = {}, 0
    for pid in process_tree(root):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            # utime and stime of the whole process, its ended threads included.
            ticks += int(fields[11]) + int(fields[12])
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/status") as status:
                    switches[(pid, task)] = sum(
                        int(line.split()[1]) for line in status
                        if line.startswith(("voluntary_ctxt_switches",
                                            "nonvoluntary_ctxt_switches")))
        except OSError:
            pass
    return switches, ticks / os.sysconf("SC_CLK_TCK")


def wakeups_between(before, after):
    """Context switches between two readings. A thread that started meanwhile counts from zero;
    one that ended is missed (the idle program starts none and ends none)."""
    return sum(count - before.get(thread, 0) for thread, count in after.items())


class Program:
    """A started program whose output lines are read on a thread of their own."""

    def __init__(self, command, env=None, stream="stderr"):
        self.lines = queue.Queue()
        pipe = {"stdout": subprocess.PIPE} if stream == "stdout" else {"stderr": subprocess.PIPE}
        other = {"stderr": subprocess.DEVNULL} if stream == "stdout" else {
            "stdout": subprocess.DEVNULL}
        self.process = subprocess.Popen(command, env=env, text=True, start_new_session=True,
                                        **pipe, **other)
        source = self.process.stdout if stream == "stdout" else self.process.stderr
        threading.Thread(target=self._read, args=(source,), daemon=True).start()

    def _read(self, source):
        for line in source:
            self.lines.put(line.rstrip("\n"))

    def wait_line(self, pattern, timeout=30):
        """The first match of `pattern` among the lines still unread."""
        deadline = time.monotonic() + timeout
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"{pattern!r} did not come within {timeout} s")
            try:
                line = self.lines.get(timeout=left)
            except queue.Empty:
                continue
            match = re.search(pattern, line)
            if match:
                return match

    def stop(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, 9)
                self.process.wait()


# ---- the local service and the sign-in -------------------------------------------------------

class Service:
    def __init__(self, binary):
        self.data = tempfile.mkdtemp(prefix="voxlet-bench-service.")
        self.process = subprocess.Popen(
            [binary, "--port", "0", "--data-dir", self.data, "--auto-approve", "--transcriber",
             f"fixed:{TRANSCRIPT}"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        start = json.loads(self.process.stdout.readline())
        self.base_url, self.ca_file = start["base_url"], start["ca_file"]
        self.control_token = start["control_token"]
        self.tls = ssl.create_default_context(cafile=self.ca_file)

    def request(self, method, path, body=None, token=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base_url + path, data=data, method=method)
        if data is not None:
            request.add_header("Content-Type", "application/json")
        if token:
            request.add_header("Authorization", f"Bearer {token}")
        opener = urllib.request.build_opener(urllib.request.HTTPSHandler(context=self.tls),
                                             NoRedirect())
        try:
            with opener.open(request, timeout=10) as reply:
                return reply.status, dict(reply.headers), reply.read()
        except urllib.error.HTTPError as reply:
            return reply.code, dict(reply.headers), reply.read()

    def control(self, path):
        return json.loads(self.request("GET", path, token=self.control_token)[2])

    def sign_in(self):
        """A client id and refresh token, got the way the program gets them."""
        redirect = "http://127.0.0.1:9/callback"
        _, _, body = self.request("POST", "/desktop/oauth/register", {
            "client_name": "bench", "redirect_uris": [redirect],
            "token_endpoint_auth_method": "none"})
        client_id = json.loads(body)["client_id"]
        verifier = secrets.token_urlsafe(48)
        challenge = base64.urlsafe_b64encode(
            hashlib.sha256(verifier.encode()).digest()).rstrip(b"=").decode()
        resource = self.base_url + "/desktop"
        query = urllib.parse.urlencode({
            "response_type": "code", "client_id": client_id, "redirect_uri": redirect,
            "code_challenge": challenge, "code_challenge_method": "S256", "state": "bench",
            "resource": resource, "scope": "dictation"})
        status, headers, _ = self.request("GET", "/desktop/oauth/authorize?" + query)
        assert status == 302, status
        code = urllib.parse.parse_qs(urllib.parse.urlsplit(headers["Location"]).query)["code"][0]
        _, _, body = self.request("POST", "/desktop/oauth/token", {
            "grant_type": "authorization_code", "client_id": client_id, "code": code,
            "redirect_uri": redirect, "code_verifier": verifier, "resource": resource})
        return client_id, json.loads(body)["refresh_token"]

    def stop(self):
        self.process.terminate()
        self.process.wait()
        shutil.rmtree(self.data, ignore_errors=True)


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args, **kwargs):
        return None


def store_sign_in(origin, client_id, refresh_token):
    """Puts the sign-in into the Secret Service where the program looks for it: the item of the
    service origin that issued it."""
    secret = json.dumps({"client_id": client_id, "refresh_token": refresh_token})
    subprocess.run(["secret-tool", "store", "--label=Voxlet account", "service",
                    "com.voxlet.desktop", "account", "account", "origin", origin], input=secret,
                   text=True, check=True)


# ---- the programs ----------------------------------------------------------------------------

class Voxlet(Program):
    """One run of the program in private folders, signed in at the local service."""

    def __init__(self, binary, service, *arguments):
        self.home, env = private_home()
        env.update(VOXLET_API_BASE_URL=service.base_url, VOXLET_SITE_URL=service.base_url,
                   VOXLET_EXTRA_CA_FILE=service.ca_file)
        self.binary, self.env = binary, env
        self.started_ms = now_ms()
        super().__init__([binary, *arguments], env=env)

    def control(self, *arguments):
        """Hands a command to the running program, as a shell would (`voxlet --cancel`)."""
        subprocess.run([self.binary, *arguments], env=self.env, check=True, timeout=10,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        super().stop()
        shutil.rmtree(self.home, ignore_errors=True)


class Reference(Program):
    """One run of the minimal web view, in private folders like the program's, so that both
    start with the same (empty) caches."""

    def __init__(self, binary, *arguments):
        self.home, env = private_home()
        super().__init__([binary, *arguments], env=env, stream="stdout")

    def stop(self):
        super().stop()
        shutil.rmtree(self.home, ignore_errors=True)


def private_home():
    """(a new folder, the environment whose XDG folders lie inside it)."""
    home = tempfile.mkdtemp(prefix="voxlet-bench.")
    runtime = os.path.join(home, "run")
    os.mkdir(runtime, 0o700)
    return home, dict(os.environ, XDG_RUNTIME_DIR=runtime,
                      XDG_CONFIG_HOME=os.path.join(home, "config"),
                      XDG_CACHE_HOME=os.path.join(home, "cache"),
                      XDG_DATA_HOME=os.path.join(home, "data"))


def start_and_weigh(command_or_start, first_paint):
    """Starts a program; answers (launch to first paint in ms, PSS in MiB after settling)."""
    started = now_ms()
    program = command_or_start()
    try:
        painted = float(program.wait_line(first_paint).group(1))
        time.sleep(SETTLE_SECONDS)
        return painted - started, pss_mib(program.process.pid)
    finally:
        program.stop()


# ---- X input ---------------------------------------------------------------------------------

class Keyboard:
    """Key presses through XTest, as a person's keyboard would send them."""

    def __init__(self):
        self.x = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xtest = ctypes.cdll.LoadLibrary("libXtst.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        self.x.XStringToKeysym.restype = ctypes.c_ulong
        self.x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                 ctypes.c_ulong]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("no X display")

    def key(self, name, down):
        code = self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))
        self.xtest.XTestFakeKeyEvent(self.display, code, 1 if down else 0, 0)
        self.x.XSync(self.display, 0)
        return now_ms()


# ---- the figures -----------------------------------------------------------------------------

def start_figures(build, service, runs):
    reference = os.path.join(build, "bench", "programs", "voxlet_minimal_webview")
    voxlet = os.path.join(build, "voxlet")
    paint = r"first-contentful-paint (\d+(?:\.\d+)?)"
    programs = (("reference", lambda: Reference(reference)),
                ("reference_lean", lambda: Reference(reference, "--lean")),
                ("voxlet", lambda: Voxlet(voxlet, service)))
    results = {name: ([], []) for name, _ in programs}
    # Taken in turns, so a change in the machine's load falls on every program alike.
    for _ in range(runs):
        for name, start in programs:
            started, weight = start_and_weigh(start, paint)
            results[name][0].append(started)
            results[name][1].append(weight)
    for name, (starts, weights) in results.items():
        print(f"  {name:15} first paint {' '.join(f'{s:.0f}' for s in starts)} ms; "
              f"PSS {' '.join(f'{w:.0f}' for w in weights)} MiB", flush=True)
    return results


def wait_signed_in(service, since):
    """Waits until the program has asked for the allowance (it has its sign-in back)."""
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline:
        requests = service.control("/control/requests")
        if sum(1 for r in requests if r.get("path", "").startswith("/desktop/quota")) > since:
            return
        time.sleep(0.1)
    raise RuntimeError("the program did not sign in")


def quota_requests(service):
    return sum(1 for r in service.control("/control/requests")
               if r.get("path", "").startswith("/desktop/quota"))


def idle_figures(build, service):
    before = quota_requests(service)
    voxlet = Voxlet(os.path.join(build, "voxlet"), service, "--autostart")
    try:
        wait_signed_in(service, before)
        time.sleep(15)  # let the start-up work end (the web engine tidies up for a while)
        switches0, cpu0 = activity(voxlet.process.pid)
        time.sleep(IDLE_SECONDS)
        switches1, cpu1 = activity(voxlet.process.pid)
        threads = sum(len(os.listdir(f"/proc/{pid}/task"))
                      for pid in process_tree(voxlet.process.pid))
        return (wakeups_between(switches0, switches1) / IDLE_SECONDS,
                (cpu1 - cpu0) * 1000 / IDLE_SECONDS, threads)
    finally:
        voxlet.stop()


class AwakeMicrophone:
    """A source that runs on its own clock at the latency its recorder asks for, like a microphone
    that is awake (the looping speech source of the peer script delivers in its feeder's blocks),
    made the default source while it lasts."""

    def __enter__(self):
        self.module = subprocess.run(
            ["pactl", "load-module", "module-sine-source", "source_name=voxlet_bench_mic",
             "rate=48000", "frequency=440"], capture_output=True, text=True,
            check=True).stdout.strip()
        self.default_source = subprocess.run(["pactl", "get-default-source"],
                                             capture_output=True, text=True,
                                             check=True).stdout.strip()
        subprocess.run(["pactl", "set-default-source", "voxlet_bench_mic"], check=True)
        return self

    def __exit__(self, *_):
        subprocess.run(["pactl", "set-default-source", self.default_source], check=False)
        subprocess.run(["pactl", "unload-module", self.module], check=False)


def press_shortcut(keyboard):
    keyboard.key("Control_L", True)
    keyboard.key("Alt_L", True)
    return keyboard.key("space", True)


def release_shortcut(keyboard):
    released = keyboard.key("space", False)
    keyboard.key("Alt_L", False)
    keyboard.key("Control_L", False)
    return released


def start_signed_in(build, service, target):
    """The program started with its windows hidden, signed in, the typing target focused."""
    before = quota_requests(service)
    voxlet = Voxlet(os.path.join(build, "voxlet"), service, "--autostart")
    try:
        wait_signed_in(service, before)
        subprocess.run(["xdotool", "windowfocus", "--sync", target.window], check=True,
                       timeout=10)
        time.sleep(1)
        return voxlet
    except BaseException:
        voxlet.stop()
        raise


def typing_target(build):
    target = Program([os.path.join(build, "bench", "programs", "voxlet_typing_target")],
                     stream="stdout")
    target.window = target.wait_line(r"^window (\d+)").group(1)
    return target


def latency_figures(build, service, runs):
    """Per dictation: key press -> first sample, key release -> text typed, the service's share."""
    keyboard = Keyboard()
    presses, releases, service_shares, typing_floor = [], [], [], []
    with AwakeMicrophone():
        target = typing_target(build)
        try:
            voxlet = start_signed_in(build, service, target)
            try:
                dictate(keyboard, service, target, voxlet, runs, presses, releases,
                        service_shares)
            finally:
                voxlet.stop()
            typing_floor = xtest_typing_floor(keyboard, target, runs, typed_before=runs)
        finally:
            target.stop()
    return presses, releases, service_shares, typing_floor


def dictate(keyboard, service, target, voxlet, runs, presses, releases, service_shares):
    for run in range(runs):
        pressed = press_shortcut(keyboard)
        sampled = float(voxlet.wait_line(r"first-sample (\d+(?:\.\d+)?)").group(1))
        time.sleep(HOLD_SECONDS)
        released = release_shortcut(keyboard)
        wanted = TRANSCRIPT * (run + 1)
        typed = float(target.wait_line(
            rf"^(\d+(?:\.\d+)?) {re.escape(wanted)}$", timeout=30).group(1))
        dictations = service.control("/control/dictations")
        service_ms = dictations[-1]["audio"]["finish_to_result_ms"]
        presses.append(sampled - pressed)
        releases.append(typed - released)
        service_shares.append(service_ms if service_ms is not None else float("nan"))
        print(f"  dictation {run + 1}: press -> first sample {sampled - pressed:.1f} ms, "
              f"release -> typed {typed - released:.1f} ms (service {service_ms:.1f} ms)",
              flush=True)
        time.sleep(1)


def xtest_typing_floor(keyboard, target, runs, typed_before):
    """The floor of the last step: the same text typed through XTest by the bench itself."""
    floor = []
    for run in range(runs):
        sent = now_ms()
        for letter in TRANSCRIPT:
            keyboard.key(letter, True)
            keyboard.key(letter, False)
        wanted = TRANSCRIPT * (typed_before + run + 1)
        typed = float(target.wait_line(
            rf"^(\d+(?:\.\d+)?) {re.escape(wanted)}$", timeout=30).group(1))
        floor.append(typed - sent)
        time.sleep(0.5)
    return floor


def overlay_figures(build, service, runs):
    """Key press -> the overlay's page painted in its window, each time the overlay shows for the
    first time since the program started (a new program per run)."""
    keyboard = Keyboard()
    shows = []
    with AwakeMicrophone():
        target = typing_target(build)
        try:
            for run in range(runs):
                voxlet = start_signed_in(build, service, target)
                try:
                    pressed = press_shortcut(keyboard)
                    shown = float(voxlet.wait_line(r"shown-overlay (\d+(?:\.\d+)?)").group(1))
                    time.sleep(HOLD_SECONDS)
                    release_shortcut(keyboard)
                    target.wait_line(rf"^(\d+(?:\.\d+)?) {re.escape(TRANSCRIPT * (run + 1))}$",
                                     timeout=30)
                finally:
                    voxlet.stop()
                shows.append(shown - pressed)
        finally:
            target.stop()
    print(f"  first show {' '.join(f'{v:.0f}' for v in shows)} ms", flush=True)
    return shows


def own_process_figures(pid):
    """(anonymous PSS in KiB, open descriptors, the names of the threads) of the program's own
    process, without the web engine's processes."""
    with open(f"/proc/{pid}/smaps_rollup") as rollup:
        anonymous = next(int(line.split()[1]) for line in rollup if line.startswith("Pss_Anon:"))
    threads = []
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/comm") as comm:
                threads.append(comm.read().strip())
        except OSError:
            pass
    return anonymous, len(os.listdir(f"/proc/{pid}/fd")), sorted(threads)


def thread_change(before, after):
    """The threads by name that one reading has more or fewer of than the other."""
    counts = {}
    for name in after:
        counts[name] = counts.get(name, 0) + 1
    for name in before:
        counts[name] = counts.get(name, 0) - 1
    return ", ".join(f"{name} {count:+d}" for name, count in sorted(counts.items()) if count)


# The service faults of the soak, each answering one request once.
SOAK_FAULTS = (
    {"method": "POST", "path": "/desktop/dictations", "status": 503, "times": 1},
    {"method": "GET", "path": "/desktop/stream/*", "status": 500, "times": 1},
    {"method": "POST", "path": "/desktop/dictations", "close": True, "times": 1},
)


def first_sample_after(voxlet, pressed, timeout):
    """The first-sample moment reported after `pressed`, or None; a late report of an earlier
    recording is passed over."""
    deadline = time.monotonic() + timeout
    while (left := deadline - time.monotonic()) > 0:
        try:
            sampled = float(voxlet.wait_line(r"first-sample (\d+(?:\.\d+)?)", left).group(1))
        except RuntimeError:
            return None
        if sampled >= pressed:
            return sampled
    return None


def typed_within(target, text, timeout):
    """Whether the typing target's text becomes `text` within `timeout` seconds."""
    try:
        target.wait_line(rf"^(\d+(?:\.\d+)?) {re.escape(text)}$", timeout=timeout)
        return True
    except RuntimeError:
        return False


def soak_dictation(keyboard, service, target, voxlet, kind, outcome):
    """One dictation of the soak, held for SOAK_HOLD_SECONDS on the shortcut; `kind` is "plain",
    "cancel" or a fault of SOAK_FAULTS. Answers press -> first sample in ms, or None."""
    if isinstance(kind, dict):
        service.request("POST", "/control/http-faults", kind, token=service.control_token)
    ended_before = quota_requests(service)
    pressed = press_shortcut(keyboard)
    sampled = first_sample_after(voxlet, pressed, SOAK_HOLD_SECONDS)
    time.sleep(max(0.0, SOAK_HOLD_SECONDS - (now_ms() - pressed) / 1000))
    if kind == "cancel":
        voxlet.control("--cancel")
    release_shortcut(keyboard)
    # Every dictation, however it ends, reads the allowance once it is over.
    deadline = time.monotonic() + 30
    while quota_requests(service) <= ended_before:
        if time.monotonic() > deadline:
            raise RuntimeError("a dictation of the soak did not end")
        time.sleep(0.05)
    # The text is typed before the allowance is read, but the target may show it a moment later.
    if typed_within(target, TRANSCRIPT * (outcome["delivered"] + 1),
                    2 if kind == "plain" else 0.5):
        outcome["delivered"] += 1
    elif kind == "cancel":
        outcome["cancelled"] += 1
    elif isinstance(kind, dict):
        outcome["failed at the fault"] += 1
    else:
        outcome["other"] += 1
    if sampled is None and not isinstance(kind, dict):
        outcome["without audio"] += 1
    service.request("DELETE", "/control/http-faults", token=service.control_token)
    return None if sampled is None else sampled - pressed


def run_soak(build, service):
    print(f"soak ({SOAK_WARM_UP} dictations to warm up, then {SOAK_DICTATIONS}):", flush=True)
    return soak_figures(build, service)


def soak_figures(build, service):
    """SOAK_WARM_UP dictations, a reading, SOAK_DICTATIONS more with cancels and service faults
    mixed in, and a second reading: the program's own growth over a long day's use."""
    keyboard = Keyboard()
    outcome = dict.fromkeys(("delivered", "cancelled", "failed at the fault", "other",
                             "without audio"), 0)
    first_samples = []
    target = typing_target(build)
    try:
        voxlet = start_signed_in(build, service, target)
        try:
            for _ in range(SOAK_WARM_UP):
                soak_dictation(keyboard, service, target, voxlet, "plain", outcome)
                time.sleep(0.3)
            time.sleep(2)
            warm = own_process_figures(voxlet.process.pid)
            outcome = dict.fromkeys(outcome, 0)
            outcome["delivered"] = SOAK_WARM_UP  # the target's text runs on
            for run in range(1, SOAK_DICTATIONS + 1):
                kind = ("cancel" if run % 10 == 3 else
                        SOAK_FAULTS[(run // 10) % len(SOAK_FAULTS)] if run % 10 in (6, 9) else
                        "plain")
                sampled = soak_dictation(keyboard, service, target, voxlet, kind, outcome)
                if sampled is not None:
                    first_samples.append(sampled)
                time.sleep(0.3)
            outcome["delivered"] -= SOAK_WARM_UP
            time.sleep(2)
            end = own_process_figures(voxlet.process.pid)
            pending = sum(1 for _, _, files in os.walk(voxlet.home)
                          if "pending-result.json" in files)
        finally:
            voxlet.stop()
    finally:
        target.stop()
    print("  " + ", ".join(f"{count} {name}" for name, count in outcome.items()) +
          f"; {pending} left pending", flush=True)
    print(f"  after warm-up: anonymous PSS {warm[0]} KiB, {warm[1]} descriptors, "
          f"{len(warm[2])} threads; at the end: {end[0]} KiB, {end[1]} descriptors, "
          f"{len(end[2])} threads ({thread_change(warm[2], end[2]) or 'the same threads'})",
          flush=True)
    return outcome, pending, warm, end, first_samples


def streaming_cpu(build, runs):
    """(CPU per second of a whole short dictation, CPU per further second of streaming) in ms.

    The dictation bench runs the client's core against the local service with the synthetic
    source; a dictation's fixed cost (its set-up, TLS handshakes, the result, the allowance read
    afterwards) is told apart from the cost of streaming by running short and long dictations."""
    bench = os.path.join(build, "bench", "dictation", "voxlet_dictation_bench")
    per_dictation = {}
    for seconds in (STREAM_SHORT, STREAM_LONG):
        out = subprocess.run([bench, str(runs), str(seconds)], capture_output=True, text=True,
                             check=True, timeout=600).stdout
        match = re.search(r"client CPU per second of streamed audio: median ([\d.]+) ms", out)
        per_dictation[seconds] = float(match.group(1)) * seconds if match else float("nan")
    streaming = (per_dictation[STREAM_LONG] - per_dictation[STREAM_SHORT]) / (
        STREAM_LONG - STREAM_SHORT)
    return per_dictation[STREAM_SHORT] / STREAM_SHORT, streaming


STRACE_LINE = re.compile(r"^(\d+)\s+(<\.\.\. )?(\w+)[( ]")


def calls_of_bench_process(trace):
    """System calls per name in an `strace -f` log, leaving out the local service the dictation
    bench starts (the process that executes it and every thread or process it makes)."""
    service, counts = set(), {}
    with open(trace) as lines:
        for line in lines:
            match = STRACE_LINE.match(line)
            if not match:
                continue
            pid, resumed, name = int(match.group(1)), match.group(2), match.group(3)
            if name == "execve" and "voxlet-local-service" in line:
                service.add(pid)
            if pid in service and name in ("clone", "clone3", "fork", "vfork"):
                if made := re.search(r"= (\d+)", line):
                    service.add(int(made.group(1)))
            if not resumed and pid not in service:
                counts[name] = counts.get(name, 0) + 1
    return counts


def streaming_calls(build):
    """System calls per 20 ms period of streaming, by name (strace -f of a short and a long
    dictation; the difference per period leaves out a dictation's fixed calls)."""
    if shutil.which("strace") is None:
        return None
    bench = os.path.join(build, "bench", "dictation", "voxlet_dictation_bench")
    counts = {}
    with tempfile.TemporaryDirectory(prefix="voxlet-bench-strace.") as folder:
        for seconds in (STREAM_SHORT, STREAM_LONG):
            trace = os.path.join(folder, f"trace-{seconds}")
            subprocess.run(["strace", "-f", "-qq", "-o", trace, bench, "1", str(seconds)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True,
                           timeout=600)
            counts[seconds] = calls_of_bench_process(trace)
    periods = (STREAM_LONG - STREAM_SHORT) * 1000 // 20
    names = set(counts[STREAM_SHORT]) | set(counts[STREAM_LONG])
    per_period = {name: (counts[STREAM_LONG].get(name, 0) - counts[STREAM_SHORT].get(name, 0))
                  / periods for name in names}
    return {name: value for name, value in per_period.items() if abs(value) >= 0.05}


def streaming_floors(build, runs):
    """The floors in ms per second of audio, over a local socket pair and over loopback TCP: a
    thread woken every 20 ms device period handing each chunk to a second thread that writes it to
    the socket, with nothing else (bench/floor). The two run in turns, so both take the same load."""
    floor = os.path.join(build, "bench", "floor", "voxlet_streaming_floor")
    values = {"unix": [], "tcp": []}
    for _ in range(runs):
        for kind, found in values.items():
            out = subprocess.run([floor, str(STREAM_LONG - STREAM_SHORT), "20", kind],
                                 capture_output=True, text=True, check=True, timeout=120).stdout
            found.append(float(re.search(r"audio: ([\d.]+) ms", out).group(1)))
    return median(values["unix"]), median(values["tcp"])


def soak_rows(outcome, pending, warm, end, first_samples):
    return [
        (f"Soak: {SOAK_DICTATIONS} dictations of {SOAK_HOLD_SECONDS:.0f} s on the shortcut, "
         "a tenth cancelled, a fifth meeting a service fault",
         ", ".join(f"{count} {name}" for name, count in outcome.items()),
         "—", f"{pending} left pending", "none without audio, none pending"),
        ("Anonymous PSS of the program's own process, growth per soak dictation",
         f"{(end[0] - warm[0]) / SOAK_DICTATIONS:.2f} KiB",
         "—", f"{warm[0] / 1024:.1f} → {end[0] / 1024:.1f} MiB", "—"),
        ("Descriptors and threads, end of the soak against after the warm-up",
         f"{end[1]} descriptors, {len(end[2])} threads", "—",
         f"after the warm-up {warm[1]} descriptors, {len(warm[2])} threads", "no growth"),
        ("Key press → first captured sample over the soak (median, p99, max)",
         f"{median(first_samples):.1f} ms", "—",
         f"p99 {percentile(first_samples, 0.99):.1f} ms, max {max(first_samples):.1f} ms "
         f"({len(first_samples)} recordings)", "—"),
    ]


def print_table(rows):
    print("\n| Figure | Voxlet | Reference in the same run | Comparison | Target |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")


def main():
    build, runs = sys.argv[1], int(sys.argv[2])
    if display := os.environ.get("VOXLET_BENCH_DISPLAY"):
        os.environ["DISPLAY"] = display  # with-keyring hides the display of the Xvfb around it
    # The service's own time is taken out of the figures, so any build of it serves.
    service = Service(os.environ.get("VOXLET_BENCH_SERVICE") or
                      os.path.join(build, "service", "voxlet-local-service"))
    try:
        store_sign_in(service.base_url.rstrip("/"), *service.sign_in())
        print(f"bench/run: {runs} runs, {os.cpu_count()} cores, build {build}", flush=True)
        if os.environ.get("VOXLET_BENCH_SOAK_ONLY") == "1":
            print_table(soak_rows(*run_soak(build, service)))
            return
        print("start-up and memory:", flush=True)
        start = start_figures(build, service, runs)
        print("shortcut latency:", flush=True)
        presses, releases, service_shares, typing_floor = latency_figures(build, service, runs)
        print("overlay:", flush=True)
        shows = overlay_figures(build, service, runs)
        soak = run_soak(build, service)
        print("streaming:", flush=True)
        whole_cpu, cpu = streaming_cpu(build, runs)
        cpu_floor, tcp_floor = streaming_floors(build, runs)
        calls = streaming_calls(build)
        print("  system calls per 20 ms period: " + (", ".join(
            f"{name} {value:.2f}" for name, value in sorted(calls.items(), key=lambda c: -c[1]))
            if calls is not None else "not counted, strace is not installed"), flush=True)
        print(f"idle ({IDLE_SECONDS} s, both windows hidden, signed in):", flush=True)
        wakeups, idle_cpu, threads = idle_figures(build, service)
    finally:
        service.stop()

    ref_start, ref_pss = (median(v) for v in start["reference"])
    lean_start, lean_pss = (median(v) for v in start["reference_lean"])
    vox_start, vox_pss = (median(v) for v in start["voxlet"])
    client = [r - s for r, s in zip(releases, service_shares)]
    rows = [
        ("Cold start to first contentful paint, main window (median)",
         f"{vox_start:.0f} ms", f"{ref_start:.0f} ms (lean {lean_start:.0f} ms)",
         f"ratio {vox_start / ref_start:.2f}", "≤ 300 ms and ratio ≤ 1.0"),
        ("PSS of all processes after start, windows shown (median)",
         f"{vox_pss:.0f} MiB", f"{ref_pss:.0f} MiB (lean {lean_pss:.0f} MiB)",
         f"ratio {vox_pss / lean_pss:.2f} against the lean reference", "ratio ≤ 1.0 (lean)"),
        ("Key release → transcript typed (median)", f"{median(releases):.1f} ms",
         f"service finish → result {median(service_shares):.1f} ms; the bench typing the "
         f"same text through XTest {median(typing_floor):.1f} ms",
         f"client {median(client):.1f} ms", "client ≤ 30 ms"),
        ("Key press → first captured sample (median)", f"{median(presses):.1f} ms", "—", "",
         "≤ 50 ms"),
        ("Key press → overlay painted, its first show after start (median)",
         f"{median(shows):.0f} ms", "—", f"{min(shows):.0f}–{max(shows):.0f} ms", "—"),
        ("CPU per second of streamed audio, client (median)",
         f"{cpu:.1f} ms; " + (f"{sum(calls.values()):.1f} system calls per 20 ms period"
                              if calls is not None else "system calls not counted (no strace)"),
         f"floor {cpu_floor:.1f} ms (bench/floor: 20 ms periods handed to a sender thread and "
         f"written to a socket, nothing else); over loopback TCP {tcp_floor:.1f} ms",
         f"{cpu / cpu_floor:.2f} × the floor ({cpu / tcp_floor:.2f} × the TCP floor); "
         f"{whole_cpu:.1f} ms/s over a whole "
         f"{STREAM_SHORT} s dictation", "≤ 1.5 × the floor, ≤ 7 calls per period"),
        *soak_rows(*soak),
        (f"Idle, windows hidden, signed in, {IDLE_SECONDS} s",
         f"{wakeups:.2f} wake-ups/s, {idle_cpu:.2f} ms CPU/s", "—", f"{threads} threads",
         "≤ 1 wake-up/s"),
    ]
    print_table(rows)


if __name__ == "__main__":
    main()
