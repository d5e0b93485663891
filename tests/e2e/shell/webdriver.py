"""A small WebDriver client (W3C protocol over HTTP) for WebKitWebDriver."""
import base64
import json
import urllib.error
import urllib.request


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
