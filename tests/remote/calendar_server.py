#!/usr/bin/env python3
"""A small HTTP server for the followed-calendar tests, on 127.0.0.1.

Serves the files of a folder with an ETag and a Last-Modified, and answers
304 to a matching If-None-Match. Beside a served file NAME:
  NAME.status  a status to answer instead (410, 500...), with no body;
  NAME.auth    "login:password": Basic authentication is required;
  NAME.huge    a Content-Length beyond any calendar, with a few bytes.
Every request is appended to requests.log as "PATH If-None-Match".
Prints its port on the first line of its output.
"""

import base64
import hashlib
import os
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = sys.argv[1]


def side(name, suffix):
    path = os.path.join(ROOT, name + suffix)
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        return f.read().decode().strip()


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        name = os.path.basename(self.path.split("?")[0])
        with open(os.path.join(ROOT, "requests.log"), "a") as log:
            log.write(f"{self.path} {self.headers.get('If-None-Match', '-')}\n")
        auth = side(name, ".auth")
        if auth is not None:
            expected = "Basic " + base64.b64encode(auth.encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.send_response(401)
                self.send_header("WWW-Authenticate", 'Basic realm="agenda"')
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        status = side(name, ".status")
        if status is not None:
            self.send_response(int(status))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if side(name, ".huge") is not None:
            self.send_response(200)
            self.send_header("Content-Length", str(100 * 1024 * 1024))
            self.end_headers()
            self.wfile.write(b"BEGIN:VCALENDAR\r\n")
            return
        path = os.path.join(ROOT, name)
        if not os.path.isfile(path):
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        with open(path, "rb") as f:
            body = f.read()
        etag = '"' + hashlib.sha1(body).hexdigest() + '"'
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/calendar; charset=utf-8")
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", self.date_time_string(os.path.getmtime(path)))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
