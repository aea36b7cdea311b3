#!/usr/bin/env python3
"""An https server on 127.0.0.1 for the HTTP client's tests.

Usage: https_echo_server.py CERT KEY PORTFILE
Writes its port to PORTFILE once it listens. Every request is answered with
what arrived ("method", "path", one "header" line each, "body" in hex), except
/binary (bytes 0 to 255, four times), /error (404 with a body) and /stall
(no answer for 30 s) and /to?ADDRESS (a 302 to ADDRESS). What arrived at
/record is also appended to PORTFILE.requests, for senders that never read
their answers; /say/TEXT answers TEXT percent-decoded (with the rest of the
path) and appends its path to PORTFILE.requests too.
"""
import http.server
import os
import ssl
import sys
import time
import urllib.parse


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
        body = self.rfile.read(length) if length > 0 else b""
        if self.path == "/binary":
            return self.answer(200, bytes(range(256)) * 4)
        if self.path == "/error":
            return self.answer(404, b"no such page")
        if self.path.startswith("/to?"):
            self.send_response(302)
            self.send_header("Location", self.path[4:])
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            self.close_connection = True
            return
        if self.path.startswith("/say/"):
            with open(self.server.record_file, "a") as out:
                out.write("say " + self.path + "\n")
            return self.answer(200, urllib.parse.unquote(self.path[5:]).encode())
        if self.path == "/stall":
            time.sleep(30)
            return
        lines = ["method " + self.command, "path " + self.path]
        for name, value in self.headers.items():
            lines.append("header %s: %s" % (name, value))
        lines.append("body " + body.hex())
        text = "\n".join(lines) + "\n"
        if self.path == "/record":
            with open(self.server.record_file, "a") as out:
                out.write(text)
        self.answer(200, text.encode())

    do_GET = handle_any
    do_POST = handle_any


def serve(handler, cert, key, port_file, **attributes):
    """Serves with this handler class over https until killed; the
    attributes are set on the server for the handler to read."""
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    for name, value in attributes.items():
        setattr(server, name, value)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    temporary = port_file + ".part"
    with open(temporary, "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(temporary, port_file)
    server.serve_forever()


def main():
    cert, key, port_file = sys.argv[1:4]
    serve(Handler, cert, key, port_file, record_file=port_file + ".requests")


if __name__ == "__main__":
    main()
