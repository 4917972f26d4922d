#!/usr/bin/env bash
# Puts the page in DEST (build/web, beside the engine's files): index.html,
# app.js and style.css from web/, and the packages they use from the npm
# registry, as web/package.json names them and web/package-lock.json pins
# them, installed into DEST/npm by `npm ci` whenever the lock file has
# changed. The browser tests' driver (playwright-core) comes the same way.
# Usage: bash tools/web_page.sh DEST
set -eu
cd "$(dirname "$0")/.."
dest=$1
mkdir -p "$dest/npm"
if ! cmp -s web/package-lock.json "$dest/npm/package-lock.json" || [ ! -d "$dest/npm/node_modules" ]; then
    cp web/package.json web/package-lock.json "$dest/npm/"
    # A failed install is tried again next time.
    (cd "$dest/npm" && npm ci --no-audit --no-fund --loglevel=error) ||
        { rm -f "$dest/npm/package-lock.json"; exit 1; }
fi
cp web/index.html web/app.js web/style.css "$dest/"
