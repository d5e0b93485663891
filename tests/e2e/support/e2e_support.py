"""What the end-to-end suites share: waiting and ports, a WebDriver client for WebKitWebDriver,
looking at the X server the way a window manager would, the local Voxlet service, and the real
program in private folders.

Suites import it with
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
"""
import base64
import ctypes
import json
import os
import re
import shutil
import socket
import ssl
import struct
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


# --- Waiting and ports --------------------------------------------------------------------------

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def listening(port):
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=1):
            return True
    except OSError:
        return False


def wait_for(condition, timeout, what):
    """Polls `condition` until it returns a true value; fails with `what` after `timeout` s."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(0.05)


# --- WebDriver (W3C protocol over HTTP) ---------------------------------------------------------

class WebDriverError(AssertionError):
    pass


class WebDriver:
    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def _call(self, method, path, body=None, timeout=60):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"null")["value"]
        except urllib.error.HTTPError as error:
            raise WebDriverError(f"{method} {path}: {error.read().decode(errors='replace')}")

    def ready(self):
        try:
            return bool(self._call("GET", "/status", timeout=2).get("ready"))
        except (OSError, WebDriverError):
            return False

    def start_session(self):
        self.session = self._call("POST", "/session", {"capabilities": {}})["sessionId"]

    def _s(self, path):
        return f"/session/{self.session}{path}"

    def execute(self, script, *args):
        return self._call("POST", self._s("/execute/sync"), {"script": script, "args": list(args)})

    def execute_async(self, script, *args):
        return self._call("POST", self._s("/execute/async"), {"script": script, "args": list(args)})

    def navigate(self, url):
        self._call("POST", self._s("/url"), {"url": url})

    def url(self):
        return self._call("GET", self._s("/url"))

    def window_handles(self):
        return self._call("GET", self._s("/window/handles"))

    def window_handle(self):
        return self._call("GET", self._s("/window"))

    def switch_to(self, handle):
        self._call("POST", self._s("/window"), {"handle": handle})

    def screenshot(self):
        return base64.b64decode(self._call("GET", self._s("/screenshot")))

    # The page's command channel, as the page's bridge uses it.
    _INVOKE = """
        const done = arguments[arguments.length - 1];
        const [command, args] = arguments;
        window.webkit.messageHandlers.voxlet.postMessage({command, args}).then(
            (value) => done({answered: value !== undefined, value: value === undefined ? null : value}),
            (error) => done({error: error && error.message !== undefined ? error.message : String(error)}));
    """

    def invoke(self, command, args=None):
        """{'answered': bool, 'value': ...} or {'error': sentence}."""
        return self.execute_async(self._INVOKE, command, args or {})

    # Elements and real input.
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

    def save_screenshot(self, folder, name):
        """Saves the window as FOLDER/NAME.png once the page has painted its latest change."""
        # The web view paints after the DOM changes; wait for two frames and the window's repaint.
        self.execute_async("const done = arguments[arguments.length - 1]; "
                           "requestAnimationFrame(() => requestAnimationFrame(() => done(null)))")
        time.sleep(0.5)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, f"{name}.png"), "wb") as out:
            out.write(self.screenshot())


def connect_webdriver(inspector_port, log, timeout=20):
    """Starts WebKitWebDriver against the program's inspector server and opens a session.
    Returns (driver, driver process)."""
    wait_for(lambda: listening(inspector_port), 60, "the program's inspector server")
    port = free_port()
    process = subprocess.Popen(
        ["WebKitWebDriver", f"--port={port}", f"--target=127.0.0.1:{inspector_port}"],
        stdout=log, stderr=subprocess.STDOUT)
    driver = WebDriver(port)
    wait_for(driver.ready, timeout, "WebKitWebDriver")
    driver.start_session()
    return driver, process


# --- The X server -------------------------------------------------------------------------------

def _run(*command):
    return subprocess.run(command, capture_output=True, text=True, check=False).stdout


def windows_with_role(role):
    """X ids of the top-level windows whose WM_WINDOW_ROLE is `role`."""
    found = []
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) ", _run("xwininfo", "-root", "-children"), re.M):
        window = int(match.group(1), 16)
        if f'WM_WINDOW_ROLE(STRING) = "{role}"' in _run("xprop", "-id", str(window),
                                                          "WM_WINDOW_ROLE"):
            found.append(window)
    return found


def window_info(window):
    text = _run("xwininfo", "-id", str(window))
    number = lambda name: int(re.search(rf"{name}:\s+(-?\d+)", text).group(1))
    return {
        "x": number("Absolute upper-left X"),
        "y": number("Absolute upper-left Y"),
        "width": number("Width"),
        "height": number("Height"),
        "viewable": "IsViewable" in text,
    }


def root_size():
    text = _run("xwininfo", "-root")
    return (int(re.search(r"Width:\s+(\d+)", text).group(1)),
            int(re.search(r"Height:\s+(\d+)", text).group(1)))


def properties(window):
    return _run("xprop", "-id", str(window))


def focused_window():
    out = _run("xdotool", "getwindowfocus", "-f").strip()
    return int(out) if out.isdigit() else None


def focus_window(window):
    """Gives the keyboard focus to `window` and waits until it has it."""
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], check=True, timeout=10)


def clipboard_as_others_see_it():
    """The CLIPBOARD selection as another X client reads it."""
    return subprocess.run(["xclip", "-o", "-selection", "clipboard"], capture_output=True,
                          text=True, timeout=5, check=False).stdout


class _XImage(ctypes.Structure):
    # The leading members of Xlib's XImage, up to the pixel layout.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


def screenshot_of_screen(path):
    """Saves the whole X screen as a PNG, the way a person would see it (every window, not only
    the program's page)."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XDefaultRootWindow.restype = ctypes.c_ulong
    xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    xlib.XGetImage.restype = ctypes.POINTER(_XImage)
    xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                               ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    xlib.XFree.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    try:
        width, height = root_size()
        image = xlib.XGetImage(display, xlib.XDefaultRootWindow(display), 0, 0, width, height,
                               0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            raise AssertionError("the X server gave no image of the screen")
        picture = image.contents
        if picture.bits_per_pixel != 32 or picture.byte_order != 0:
            raise AssertionError(f"unexpected screen format ({picture.bits_per_pixel} bits)")
        stride = picture.bytes_per_line
        pixels = ctypes.string_at(picture.data, stride * height)
        xlib.XFree(picture.data)
        xlib.XFree(image)
    finally:
        xlib.XCloseDisplay(display)
    rows = bytearray()
    for y in range(height):
        line = pixels[y * stride:y * stride + width * 4]
        rgb = bytearray(width * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]  # BGRX in memory
        rows += b"\0" + rgb
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body)))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2,
                                                                       0, 0, 0)) +
                  chunk(b"IDAT", zlib.compress(bytes(rows), 6)) + chunk(b"IEND", b""))


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def request_close(window):
    """Asks a window to close the way a window manager's close button does (WM_DELETE_WINDOW)."""
    xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
    xlib.XOpenDisplay.restype = ctypes.c_void_p
    xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    xlib.XInternAtom.restype = ctypes.c_ulong
    xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                ctypes.c_void_p]
    xlib.XFlush.argtypes = [ctypes.c_void_p]
    xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = xlib.XOpenDisplay(None)
    if not display:
        raise AssertionError("cannot open the X display")
    event = _Event()
    event.client.type = 33  # ClientMessage
    event.client.window = window
    event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.client.format = 32
    event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.client.data[1] = 0  # CurrentTime
    xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    xlib.XFlush(display)
    xlib.XCloseDisplay(display)


class TextTarget:
    """Another program's window to type into (voxlet_text_target: one GTK text view that writes its
    whole text to a file after every change). With `keymap_delay_ms` it is busy that long after
    every keymap change, as a loaded program is."""

    def __init__(self, binary, env=None, keymap_delay_ms=0):
        self.folder = tempfile.mkdtemp(prefix="voxlet-e2e-target.")
        self.file = os.path.join(self.folder, "text")
        self.process = subprocess.Popen([binary, self.file, str(keymap_delay_ms)], env=env,
                                        stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.strip():
            raise AssertionError("the text target did not come up")
        self.window = int(line)

    def text(self):
        try:
            with open(self.file, encoding="utf-8") as text:
                return text.read()
        except FileNotFoundError:
            return ""

    def focus(self):
        focus_window(self.window)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)


# --- The local Voxlet service -------------------------------------------------------------------

class LocalService:
    """The local service on a free port with a data folder of its own; its log goes to
    ARTIFACTS/service.log."""

    def __init__(self, binary, artifacts, *arguments):
        self.data = tempfile.mkdtemp(prefix="voxlet-e2e-service.")
        os.makedirs(artifacts, exist_ok=True)
        self.log = open(os.path.join(artifacts, "service.log"), "w")
        self.process = subprocess.Popen([binary, "--data-dir", self.data, *arguments],
                                        stdout=subprocess.PIPE, stderr=self.log, text=True)
        line = self.process.stdout.readline()
        if not line:
            raise AssertionError(f"the local service did not start (see {self.log.name})")
        start = json.loads(line)
        self.base_url, self.ca_file = start["base_url"], start["ca_file"]
        self.control_token = start["control_token"]

    def control(self, path, body=None):
        """A control request: GET, or POST with `body`; answers the reply's JSON."""
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base_url + path, data=data, headers={
            "Authorization": f"Bearer {self.control_token}", "Content-Type": "application/json"})
        context = ssl.create_default_context(cafile=self.ca_file)
        with urllib.request.urlopen(request, context=context, timeout=10) as response:
            return json.loads(response.read() or b"null")

    def stop(self):
        self.process.terminate()
        self.process.wait(10)
        self.process.stdout.close()
        self.log.close()
        shutil.rmtree(self.data, ignore_errors=True)


# --- The program ---------------------------------------------------------------------------------

SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "AddressSanitizer:DEADLYSIGNAL")


def sanitizer_report(log_path):
    """The part of the program's log from the first sanitizer report on, or None."""
    try:
        with open(log_path, errors="replace") as log:
            text = log.read()
    except OSError:
        return None
    starts = [text.find(marker) for marker in SANITIZER_MARKERS if marker in text]
    return text[min(starts):][:6000] if starts else None


class Program:
    """The real program in private folders that outlive one run of it (so a restart finds its
    settings and pending result), pointed at the local service, with a test browser as the
    handler of http(s) links that follows the sign-in to the program's loopback listener.

    start() runs it, opens WebDriver on its pages and waits for the main page; stop() ends it
    gently, kill() with SIGKILL; remove() deletes the folders and keeps the log in artifacts."""

    def __init__(self, binary, service, artifacts):
        self.binary, self.artifacts = binary, artifacts
        self.home = tempfile.mkdtemp(prefix="voxlet-e2e.")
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
        self.env = dict(os.environ, XDG_RUNTIME_DIR=runtime, XDG_CONFIG_HOME=config,
                        XDG_DATA_HOME=data, XDG_CACHE_HOME=os.path.join(self.home, "cache"),
                        VOXLET_API_BASE_URL=service.base_url, VOXLET_SITE_URL=service.base_url,
                        VOXLET_EXTRA_CA_FILE=service.ca_file,
                        VOXLET_TEST_BROWSER_LOG=self.browser_log, VOXLET_AUTOMATION="1")
        self.log_path = os.path.join(self.home, "voxlet.log")
        self.log = open(self.log_path, "a")
        self.process = self.driver_process = self.driver = None

    def start(self):
        inspector = free_port()
        env = dict(self.env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}")
        self.process = subprocess.Popen([self.binary], env=env, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        wait_for(lambda: len(windows_with_role("main")) == 1, 20, "the main window")
        self.driver, self.driver_process = connect_webdriver(inspector, self.log)
        wait_for(lambda: self.driver.execute("return !!document.querySelector('h1')"), 20,
                 "the page's first snapshot")
        return self.driver

    def browser_log_text(self):
        try:
            with open(self.browser_log) as log:
                return log.read().strip() or "nothing opened"
        except OSError:
            return "never started"

    def kill(self):
        """Ends the program at once, as a crash or a power cut would."""
        self.process.kill()
        self.process.wait()
        self._stop_driver()

    def _stop_driver(self):
        if self.driver_process is not None and self.driver_process.poll() is None:
            self.driver_process.terminate()
            self.driver_process.wait(10)
        self.driver = self.driver_process = None

    def stop(self):
        self._stop_driver()
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def remove(self):
        self.stop()
        self.log.close()
        os.makedirs(self.artifacts, exist_ok=True)
        if os.path.exists(self.log_path):
            shutil.copy(self.log_path, os.path.join(self.artifacts, "voxlet.log"))
        shutil.rmtree(self.home, ignore_errors=True)
