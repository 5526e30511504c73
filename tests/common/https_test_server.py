#!/usr/bin/env python3
"""A small HTTPS server over a fixture folder for the network tests, standard library only.

Prints "PORT <n>" once it listens on 127.0.0.1 and appends one JSON line per request (path and
headers) to the log file. Fault routes, each followed by the path of a fixture file where one is
needed:
  /hops/<n>/<path>     n redirects, then the file
  /loop                redirects to itself
  /to-http/<path>      redirects to the same path over plain http
  /to-file             redirects to a file: address
  /status/<code>       answers with that status
  /stall/<path>        sends the headers, then nothing
  /late/<path>         answers with the file after 1.5 s without a byte
  /drip/<path>         sends the body one byte every 50 ms
  /short/<path>        announces the whole length, sends half and closes
  /badlen/<path>       a Content-Length that is not a number
  /nolen/<path>        no Content-Length; the body ends when the connection closes
  /biglen/<path>       announces 3 000 000 000 bytes
  /endless             a body without length that never ends
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _log(self):
        with self.server.log_lock:
            with open(self.server.log_path, "a", encoding="utf-8") as log:
                log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items())}) + "\n")

    def _file(self, rel):
        rel = urllib.parse.unquote(rel.split("?", 1)[0]).lstrip("/")
        path = os.path.realpath(os.path.join(self.server.root, rel))
        if not path.startswith(self.server.root + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def _redirect(self, location):
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def _not_found(self):
        self.send_response(404)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        self._log()
        parts = self.path.split("?", 1)[0].split("/", 2)
        route = parts[1] if len(parts) > 1 else ""
        rest = parts[2] if len(parts) > 2 else ""
        port = self.server.server_address[1]
        if route == "hops":
            count, _, target = rest.partition("/")
            n = int(count)
            query = "?" + self.path.split("?", 1)[1] if "?" in self.path else ""
            self._redirect(("/hops/%d/%s" % (n - 1, target) if n > 1 else "/" + target) + query)
            return
        if route == "loop":
            self._redirect("/loop")
            return
        if route == "to-http":
            self._redirect("http://127.0.0.1:%d/%s" % (port, rest))
            return
        if route == "to-file":
            self._redirect("file:///etc/hostname")
            return
        if route == "status":
            self.send_response(int(rest))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if route == "endless":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            block = b" " * 65536
            try:
                while True:
                    self.wfile.write(block)
            except OSError:
                return
        if route == "late":
            time.sleep(1.5)
        faults = {"stall", "late", "drip", "short", "badlen", "nolen", "biglen"}
        body = self._file(rest if route in faults else self.path)
        if body is None:
            self._not_found()
            return
        self.send_response(200)
        if route == "badlen":
            self.send_header("Content-Length", "abc")
        elif route == "biglen":
            self.send_header("Content-Length", "3000000000")
        elif route == "nolen":
            self.send_header("Connection", "close")
        else:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            if route == "stall":
                time.sleep(3600)
            elif route == "drip":
                for i in range(len(body)):
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
                    time.sleep(0.05)
            elif route == "short":
                self.wfile.write(body[: len(body) // 2])
                self.wfile.flush()
                self.close_connection = True
            elif route in ("badlen", "biglen"):
                self.close_connection = True
            else:
                self.wfile.write(body)
                if route == "nolen":
                    self.close_connection = True
        except OSError:
            self.close_connection = True


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    """Accepts plain TCP and makes the TLS handshake on the request's own thread: a handshake in
    accept() would hold every later connection behind one client that connected and then sent
    nothing (a worker torn down between its connect and its hello)."""

    daemon_threads = True
    handshake_timeout = 30

    def finish_request(self, request, client_address):
        request.settimeout(self.handshake_timeout)
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except OSError:
            return
        try:
            tls.settimeout(None)
            self.RequestHandlerClass(tls, client_address, self)
        finally:
            try:
                tls.shutdown(socket.SHUT_WR)
            except OSError:
                pass
            tls.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--log", required=True)
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.root = os.path.realpath(args.root)
    server.log_path = args.log
    server.log_lock = threading.Lock()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.context = context
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
