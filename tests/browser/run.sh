#!/bin/sh
# Runs the login-page test in the system's Chromium. The one npm package comes from the lock
# file on first use; no browser is ever downloaded.
set -eu
here="$(cd "$(dirname "$0")" && pwd)"
cd "$here"
if [ ! -d node_modules/playwright-core ]; then
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --ignore-scripts >/dev/null
fi
exec node login.test.mjs "$@"
