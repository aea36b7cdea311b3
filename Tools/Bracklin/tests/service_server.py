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
import http.server
import os
import ssl
import sys
import time

CHECK = b"<html><body><p>QV Server Connection Check: OK</p></body></html>"
TOKEN = b"tok-chain-7e21"
DETAILS = b'<root><u email="ann@example.com" firstname="Ann" lastname="Lee"/></root>'
STEPS = {"/reg/CheckConnection.html": "check", "/curl/login.php": "login", "/curl/userinfo.php": "details"}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        if length > 0:
            self.rfile.read(length)
        port_file = self.server.port_file
        with open(port_file + ".requests", "a") as out:
            out.write("%s %s\n" % (self.command, self.path))
        step = STEPS.get(self.path.split("?", 1)[0])
        limit = time.monotonic() + 120
        while step and os.path.exists(port_file + ".hold-" + step) and time.monotonic() < limit:
            time.sleep(0.02)
        if step == "check":
            if os.path.exists(port_file + ".fail-check"):
                return self.answer(503, b"the service is down")
            return self.answer(200, CHECK)
        if step == "login":
            return self.answer(200, TOKEN)
        if step == "details":
            return self.answer(200, DETAILS)
        self.answer(404, b"no such page")

    do_GET = handle_any
    do_POST = handle_any


def main():
    cert, key, port_file = sys.argv[1:4]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.port_file = port_file
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    temporary = port_file + ".part"
    with open(temporary, "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(temporary, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
