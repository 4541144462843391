#!/usr/bin/env python3
# Serves the built page (build-web/site/) with the caching headers it wants:
# the files named by their hash are kept for good, everything else is checked
# with the server at each load, so that a new build is seen at the next one.
#   python3 tools/serve.py [PORT] [DIR]    (8000, build-web/site)
import functools
import http.server
import re
import sys

HASHED = re.compile(r"/(page|plotter)\.[0-9a-f]{12}\.(js|css|wasm)$")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript",
                      ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        path = self.path.split("?", 1)[0]
        if HASHED.search(path):
            self.send_header("Cache-Control", "public, max-age=31536000, immutable")
        else:
            self.send_header("Cache-Control", "no-cache")
        super().end_headers()


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8000
    folder = sys.argv[2] if len(sys.argv) > 2 else "build-web/site"
    handler = functools.partial(Handler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", port), handler) as server:
        print(f"serving {folder} at http://127.0.0.1:{port}/")
        server.serve_forever()


if __name__ == "__main__":
    main()
