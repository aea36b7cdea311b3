#!/usr/bin/env python3
"""The maker's web service as the product manager's program tests need it:
an https server on 127.0.0.1 answering the connection check, the login and
the user details, 404 for everything else.

Usage: service_server.py CERT KEY PORTFILE
Writes its port to PORTFILE once it listens. Every request is appended to
PORTFILE.requests as "METHOD PATH" the moment it arrives, before any answer.
While PORTFILE.hold-check (or .hold-login) exists the answer to that step
waits, so a test sees what the program shows meanwhile; with
PORTFILE.fail-check the check is answered 503.
"""
import os
import sys
import time

# The echo server's https serving and answers, beside the HTTP client's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../ZIR/VInternet/tests/support"))
import https_echo_server  # noqa: E402

CHECK = b"<html><body><p>QV Server Connection Check: OK</p></body></html>"
TOKEN = b"tok-chain-7e21"
DETAILS = b'<root><u email="ann@example.com" firstname="Ann" lastname="Lee"/></root>'
STEPS = {"/reg/CheckConnection.html": "check", "/curl/login.php": "login", "/curl/userinfo.php": "details"}


class Handler(https_echo_server.Handler):
    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length > 0:
            self.rfile.read(length)
        prefix = self.server.prefix
        with open(self.server.requests_file, "a") as out:
            out.write("%s %s\n" % (self.command, self.path))
        step = STEPS.get(self.path.split("?", 1)[0])
        limit = time.monotonic() + 120
        while step and os.path.exists(prefix + ".hold-" + step) and time.monotonic() < limit:
            time.sleep(0.02)
        if step == "check":
            if os.path.exists(prefix + ".fail-check"):
                return self.answer(503, b"the service is down")
            return self.answer(200, CHECK)
        if step == "login":
            return self.answer(200, TOKEN)
        if step == "details":
            return self.answer(200, DETAILS)
        self.answer(404, b"no such page")

    do_GET = handle_any
    do_POST = handle_any


if __name__ == "__main__":
    cert, key, port_file = sys.argv[1:4]
    https_echo_server.serve(Handler, cert, key, port_file, requests_file=port_file + ".requests", prefix=port_file)
