#!/usr/bin/env bash
# The browser tests: builds the page, installs playwright-core from the
# committed lockfile (Chromium is Debian's, nothing is downloaded for it) and
# runs them in headless Chromium against the page served on 127.0.0.1.
#   bash scripts/test-web.sh [NATIVE_BUILD_DIR]
# NATIVE_BUILD_DIR holds a build of the library and the tool to compare the
# page with (the test command passes its g++ build); without it the tests
# build their own.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-web.sh
(cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
if [ $# -gt 0 ]; then export PICTOPAK_BUILD_DIR="$1"; fi
echo "screenshots go to build-web/artifacts/ (page.png, page-phone.png)"
cd web && node --test tests/
