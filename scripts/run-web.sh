#!/usr/bin/env bash
# Serves the converter page on this machine only, building it first when its
# sources are newer than the build:
#   bash scripts/run-web.sh [PORT]     (default 8094; PORT=0 picks a free one)
# A page that loads a module cannot be opened from file://, hence a server.
set -euo pipefail
cd "$(dirname "$0")/.."
port=${1:-${PORT:-8094}}
site=build-web/site

stale=$(find src web/wasm web/*.html web/*.js web/*.mjs web/*.css scripts/build-web.sh \
  -newer "$site/pictopak.wasm" -print -quit 2>/dev/null || echo missing)
if [ ! -f "$site/pictopak.wasm" ] || [ -n "$stale" ]; then
  command -v emcc >/dev/null || bash scripts/install-deps.sh
  bash scripts/build-web.sh "$site"
fi

# Debian's python3 (any python3 would do: only its standard library is used).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
exec "$python" -u - "$port" "$site" <<'PY'
import functools, http.server, sys

port, site = int(sys.argv[1]), sys.argv[2]

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".mjs": "text/javascript",
                      ".js": "text/javascript"}

    def log_message(self, *args):  # quiet: the address is all a person needs
        pass

server = http.server.ThreadingHTTPServer(
    ("127.0.0.1", port), functools.partial(Handler, directory=site))
print(f"pictopak page: http://127.0.0.1:{server.server_port}/  (Ctrl+C stops)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
