#!/usr/bin/env bash
# Builds the web page and runs its end-to-end tests in Debian's headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/web-build.sh
cd web
# playwright-core only drives the system's chromium; it never fetches a browser.
PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
node --test tests/page.test.js
