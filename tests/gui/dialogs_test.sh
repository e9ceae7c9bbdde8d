#!/usr/bin/env bash
# Runs the dialog scenario in a virtual X display: a loopback server answering 202 (in
# English and in Japanese) and one answering 200. "Yes, open the webpage" must hand the
# maker's site to the desktop's browser opener, replaced here by a stub that records it.
set -u
scenario=$1
expected_site=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

mkdir -p "$dir/bin"
printf '#!/bin/sh\necho "$1" >> "%s/opened.txt"\n' "$dir" > "$dir/bin/xdg-open"
chmod +x "$dir/bin/xdg-open"

run() { # language, answer
    echo "== LANGUAGE=$1, server answers $2"
    if ! PATH="$dir/bin:$PATH" LANGUAGE=$1 LANG=C.UTF-8 LC_ALL= LC_MESSAGES= \
         xvfb-run -a -s "-screen 0 1100x800x24" "$scenario" --answer "$2" --shots "$dir/shots-$1-$2"; then
        failures=$((failures + 1))
    fi
}

run en 202
run ja 202
run en 200

sleep 0.5 # the browser opener runs in a child process of its own
if [ "$(sort -u "$dir/opened.txt" 2>/dev/null)" != "$expected_site" ]; then
    echo "FAIL: the browser was asked for: $(cat "$dir/opened.txt" 2>/dev/null), expected $expected_site"
    failures=$((failures + 1))
fi

if [ -n "${FERROVOX_KEEP_SHOTS:-}" ]; then
    mkdir -p "$FERROVOX_KEEP_SHOTS" && cp -r "$dir"/shots-* "$FERROVOX_KEEP_SHOTS"/
fi

echo "dialogs: $failures failed"
[ $failures -eq 0 ]
