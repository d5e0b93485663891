#!/usr/bin/env python3
"""Windows of real applications' toolkits that a test types into, each writing everything it holds
to a file after every change, so the test reads back exactly what arrived:

  reading_windows.py qt OUT     a Qt 5 QPlainTextEdit
  reading_windows.py gtk4 OUT   a GTK 4 text view
  reading_windows.py raw OUT    a terminal program in raw mode (run it inside xterm): every byte it
                                reads, as it reads it
  reading_windows.py page OUT   serves a page with a focused textarea on a free loopback port
                                (printed on the first line) for a browser, which sends its whole
                                text back after every change; Tab types a tab there

Each window's title is "Voxlet typing target"."""
import http.server
import os
import sys
import threading

TITLE = "Voxlet typing target"


def keep(path, text):
    """Replaces the file's contents at once, so a reader never sees half a write."""
    partial = path + ".partial"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(text)
    os.replace(partial, path)


def qt(path):
    from PyQt5.QtWidgets import QApplication, QPlainTextEdit

    app = QApplication([sys.argv[0]])
    edit = QPlainTextEdit()
    edit.setWindowTitle(TITLE)
    edit.resize(700, 300)
    edit.textChanged.connect(lambda: keep(path, edit.toPlainText()))
    edit.show()
    edit.activateWindow()
    edit.setFocus()
    sys.exit(app.exec_())


def gtk4(path):
    import gi

    gi.require_version("Gtk", "4.0")
    from gi.repository import Gtk

    def activate(app):
        window = Gtk.ApplicationWindow(application=app, title=TITLE)
        window.set_default_size(700, 300)
        view = Gtk.TextView()
        buffer = view.get_buffer()
        buffer.connect("changed", lambda b: keep(
            path, b.get_text(b.get_start_iter(), b.get_end_iter(), True)))
        window.set_child(view)
        window.present()
        view.grab_focus()

    app = Gtk.Application(application_id=None)
    app.connect("activate", activate)
    sys.exit(app.run([sys.argv[0]]))


def raw(path):
    import termios
    import tty

    tty.setraw(0, termios.TCSANOW)
    received = b""
    while True:
        chunk = os.read(0, 4096)
        if not chunk:
            return
        received += chunk
        with open(path + ".partial", "wb") as out:
            out.write(received)
        os.replace(path + ".partial", path)


PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>%s</title></head>
<body style="margin:0">
<textarea id="text" autofocus style="width:95vw;height:90vh;font-size:18px"></textarea>
<script>
const text = document.getElementById("text");
let sent = Promise.resolve();
// A plain textarea leaves Tab to moving the focus; like the editors on the web, this one takes it
// as a character, so the test sees the key arrive.
text.addEventListener("keydown", (event) => {
  if (event.key === "Tab" && !event.shiftKey) {
    event.preventDefault();
    document.execCommand("insertText", false, "\\t");
  }
});
// In order, one after the other, so the last one to land holds the whole text.
text.addEventListener("input", () => {
  const value = text.value;
  sent = sent.then(() => fetch("/text", {method: "POST", body: value}));
});
text.focus();
</script></body></html>
""" % TITLE


def page(path):
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = PAGE.encode()
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            length = int(self.headers.get("Content-Length", "0"))
            text = self.rfile.read(length).decode("utf-8")
            with lock:
                keep(path, text)
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    {"qt": qt, "gtk4": gtk4, "raw": raw, "page": page}[sys.argv[1]](sys.argv[2])
