#!/usr/bin/python3
"""voxlet-fetch-model against a local HTTPS server that plays the model repository: progress,
resuming an interrupted download, refusing a wrong checksum, a 404 and a full disk."""
import hashlib
import http.server
import os
import pathlib
import re
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

FETCH = pathlib.Path(__file__).resolve().parents[2] / "voxlet-fetch-model"
MODEL = os.urandom(3 * 1024 * 1024 + 123)
MODEL_SHA1 = hashlib.sha1(MODEL).hexdigest()


class Repository(http.server.BaseHTTPRequestHandler):
    """Serves MODEL as /ok/ggml-NAME.bin with byte ranges; /cut/ stops after a third of what it
    should send; /slow/ takes about four seconds; /wrong/ sends other bytes; anything else is 404.
    Every Range header is noted."""

    ranges = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        mode, _, name = self.path.strip("/").partition("/")
        if mode not in ("ok", "cut", "slow", "wrong") or not re.fullmatch(r"ggml-[\w.-]+\.bin", name):
            self.send_error(404)
            return
        body = MODEL if mode != "wrong" else bytes(reversed(MODEL))
        start = 0
        requested = self.headers.get("Range")
        Repository.ranges.append(requested)
        if requested:
            start = int(re.fullmatch(r"bytes=(\d+)-", requested).group(1))
            if start >= len(body):
                self.send_response(416)
                self.send_header("Content-Range", f"bytes */{len(body)}")
                self.end_headers()
                return
            self.send_response(206)
            self.send_header("Content-Range", f"bytes {start}-{len(body) - 1}/{len(body)}")
        else:
            self.send_response(200)
        self.send_header("Content-Length", str(len(body) - start))
        self.end_headers()
        rest = body[start:]
        if mode == "cut":
            rest = rest[: len(rest) // 3]
        for at in range(0, len(rest), 64 * 1024):
            self.wfile.write(rest[at : at + 64 * 1024])
            if mode == "slow":
                time.sleep(0.08)
        if mode == "cut":
            self.close_connection = True


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # a client that gives up (the full disk) closes mid-body


class FetchModel(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        root = pathlib.Path(cls.folder.name)
        key, cert = root / "key.pem", root / "cert.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True)
        cls.server = QuietServer(("127.0.0.1", 0), Repository)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        cls.server.socket = context.wrap_socket(cls.server.socket, server_side=True)
        threading.Thread(target=cls.server.serve_forever, daemon=True).start()
        cls.base = f"https://127.0.0.1:{cls.server.server_address[1]}"
        cls.cert = cert

    @classmethod
    def tearDownClass(cls):
        cls.server.shutdown()
        cls.folder.cleanup()

    def setUp(self):
        self.cache = tempfile.TemporaryDirectory()
        self.models = pathlib.Path(self.cache.name) / "voxlet/models"
        Repository.ranges.clear()

    def tearDown(self):
        self.cache.cleanup()

    def fetch(self, mode, *arguments, limit_kib=None):
        env = dict(os.environ, XDG_CACHE_HOME=self.cache.name, CURL_CA_BUNDLE=str(self.cert),
                   VOXLET_MODEL_BASE_URL=f"{self.base}/{mode}")
        command = [str(FETCH), *arguments]
        if limit_kib:
            # A file-size limit makes every write past it fail, as on a full disk.
            command = ["bash", "-c", f"trap '' XFSZ; ulimit -f {limit_kib}; exec \"$@\"", "-",
                       *command]
        return subprocess.run(command, env=env, capture_output=True, text=True, timeout=120)

    def cache_files(self):
        return sorted(p.name for p in self.models.iterdir() if not p.name.startswith(".")) \
            if self.models.exists() else []

    def test_fetches_with_progress_and_renames_when_whole(self):
        done = self.fetch("ok", "--progress", "percent", "--sha1", MODEL_SHA1, "tiny")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual((self.models / "ggml-tiny.bin").read_bytes(), MODEL)
        self.assertEqual(self.cache_files(), ["ggml-tiny.bin"])
        percents = [int(line[:-1]) for line in done.stdout.split()]
        self.assertTrue(percents, done.stdout)
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(percents[-1], 100)
        again = self.fetch("ok", "--sha1", MODEL_SHA1, "tiny")
        self.assertEqual(again.returncode, 0)
        self.assertIn("already", again.stderr)

    def test_resumes_an_interrupted_download(self):
        cut = self.fetch("cut", "--progress", "none", "--sha1", MODEL_SHA1, "base")
        self.assertEqual(cut.returncode, 1)
        self.assertEqual(cut.stderr.strip(), "voxlet-fetch-model: The download of ggml-base.bin "
                         "stopped before the end; run this command again to resume it.")
        part = self.models / "ggml-base.bin.part"
        kept = part.stat().st_size
        self.assertTrue(0 < kept < len(MODEL))
        self.assertEqual(self.cache_files(), ["ggml-base.bin.part"])

        resumed = self.fetch("ok", "--progress", "none", "--sha1", MODEL_SHA1, "base")
        self.assertEqual(resumed.returncode, 0, resumed.stderr)
        self.assertEqual(Repository.ranges[-1], f"bytes={kept}-")
        self.assertEqual((self.models / "ggml-base.bin").read_bytes(), MODEL)
        self.assertEqual(self.cache_files(), ["ggml-base.bin"])

    def test_failures_are_one_sentence_and_leave_no_model(self):
        cases = [
            ("wrong checksum", "wrong", [], None,
             "The downloaded ggml-tiny.bin does not have its published checksum, so it was not kept."),
            ("not in the repository", "missing", [], None,
             "The model ggml-tiny.bin could not be fetched from {base}/missing (HTTP 404)."),
            ("disk full", "ok", ["--sha1", MODEL_SHA1], 512,
             "Could not save the model in {models}; the disk may be full."),
            ("no checksum known", "ok", [], None,
             "There is no published checksum for the model \"mine\"; give one with --sha1."),
        ]
        for name, mode, extra, limit, sentence in cases:
            with self.subTest(name):
                model = "mine" if name == "no checksum known" else "tiny"
                failed = self.fetch(mode, "--progress", "none", *extra, model, limit_kib=limit)
                self.assertEqual(failed.returncode, 1, failed.stderr)
                self.assertEqual(failed.stderr.strip().splitlines()[-1],
                                 "voxlet-fetch-model: " + sentence.format(
                                     base=self.base, models=self.models))
                self.assertEqual(self.cache_files(), [])

    @unittest.skipUnless(os.environ.get("DISPLAY"), "needs an X display (run under with-xvfb)")
    def test_window_shows_the_progress_where_the_menu_entry_started_it(self):
        fetch = subprocess.Popen(
            [str(FETCH), "--progress", "window", "--sha1", MODEL_SHA1, "small"],
            env=dict(os.environ, XDG_CACHE_HOME=self.cache.name, CURL_CA_BUNDLE=str(self.cert),
                     VOXLET_MODEL_BASE_URL=f"{self.base}/slow"),
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        window = None
        deadline = time.monotonic() + 20
        while window is None and time.monotonic() < deadline and fetch.poll() is None:
            found = subprocess.run(["pgrep", "-a", "-f", "zenity --progress"],
                                   capture_output=True, text=True).stdout
            window = next((line for line in found.splitlines() if "ggml-small.bin" in line), None)
            time.sleep(0.1)
        out, err = fetch.communicate(timeout=60)
        self.assertIsNotNone(window, "no progress window appeared")
        self.assertEqual(fetch.returncode, 0, err)
        self.assertEqual(out, "")  # the percentages went to the window
        self.assertEqual((self.models / "ggml-small.bin").read_bytes(), MODEL)

    def test_unreachable_repository(self):
        env = dict(os.environ, XDG_CACHE_HOME=self.cache.name,
                   VOXLET_MODEL_BASE_URL="https://127.0.0.1:9/nothing")
        failed = subprocess.run([str(FETCH), "--progress", "none"], env=env, capture_output=True,
                                text=True, timeout=60)
        self.assertEqual(failed.returncode, 1)
        self.assertEqual(failed.stderr.strip(), "voxlet-fetch-model: Could not reach "
                         "127.0.0.1:9 to fetch the model ggml-base.bin; check the network connection.")


if __name__ == "__main__":
    unittest.main()
