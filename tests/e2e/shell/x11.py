"""Looks at the X server the way a window manager would: windows by role, geometry, map state,
hints and the keyboard focus (xwininfo, xprop and xdotool), and sends close requests (Xlib)."""
import ctypes
import re
import subprocess
import time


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
