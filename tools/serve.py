#!/usr/bin/env python3
"""Serves the web pages' engine and its page (build/web) on 127.0.0.1.

    python3 tools/serve.py [--port N] [--dir DIR] [--no-isolation]

Every response carries the headers that make a page cross-origin isolated
(Cross-Origin-Opener-Policy: same-origin, Cross-Origin-Embedder-Policy:
require-corp), without which a browser gives a page no SharedArrayBuffer
and so no threads: the page then runs vireo.js, the build without them.
--no-isolation leaves them out, as most web servers do. --port 0 takes a
free port. The first line written is "serving http://127.0.0.1:PORT/".
Standard library only."""

import argparse
import functools
import http.server
import os
import sys

TYPES = {".wasm": "application/wasm", ".js": "text/javascript", ".mjs": "text/javascript",
         ".css": "text/css", ".html": "text/html; charset=utf-8", ".svg": "image/svg+xml",
         ".json": "application/json"}


class Handler(http.server.SimpleHTTPRequestHandler):
    isolated = True
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **TYPES)

    def end_headers(self):
        if self.isolated:
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        # A rebuilt engine is picked up at the next load.
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--port", type=int, default=8030)
    parser.add_argument("--dir", default=os.path.join(here, "..", "build", "web"))
    parser.add_argument("--no-isolation", action="store_true")
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.dir, "vireo.js")):
        sys.exit("no vireo.js in %s: build it with `make web`" % args.dir)
    handler = functools.partial(Handler, directory=args.dir)
    Handler.isolated = not args.no_isolation
    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler)
    print("serving http://127.0.0.1:%d/" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
