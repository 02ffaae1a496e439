#!/usr/bin/env python3
"""A report service stand-in for the tests: an HTTP server on 127.0.0.1 that stores every request
it receives (request line, headers, body) as one file NNNNN.http in the output folder, numbered in
arrival order, then answers according to its mode:

  ok      200 with a short body
  error   500
  silent  no answer at all; the connection is held until the client gives up
"""
import argparse
import os
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--mode", choices=["ok", "error", "silent"], default="ok")
    args = parser.parse_args()

    lock = threading.Lock()
    count = [0]

    def store(handler, body):
        lines = [handler.requestline] + [f"{k}: {v}" for k, v in handler.headers.items()]
        data = ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body
        with lock:
            count[0] += 1
            number = count[0]
        partial = os.path.join(args.out, f".{number:05d}.partial")
        with open(partial, "wb") as f:
            f.write(data)
        os.rename(partial, os.path.join(args.out, f"{number:05d}.http"))

    class Handler(BaseHTTPRequestHandler):
        def handle_any(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            store(self, body)
            if args.mode == "silent":
                self.close_connection = True
                self.connection.settimeout(60)
                try:
                    while self.connection.recv(4096):
                        pass
                except OSError:
                    pass
                return
            status = 200 if args.mode == "ok" else 500
            reply = b"ok"
            self.send_response(status)
            self.send_header("Content-Length", str(len(reply)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(reply)

        do_GET = handle_any
        do_POST = handle_any

        def log_message(self, format, *args):  # noqa: A002 - the base class's signature
            pass

    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    server.serve_forever()


if __name__ == "__main__":
    main()
