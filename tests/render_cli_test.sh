#!/usr/bin/env bash
# The command line as a user meets it: bad input gives one line naming the problem,
# a non-zero exit, and no output file; good input renders.
set -u
render=$1
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0

"$demo" "$dir/in.wav" || { echo "cannot make the demo signal"; exit 1; }
printf 'not audio' > "$dir/text.wav"

expect_error() { # pattern, then the arguments
    local pattern=$1; shift
    rm -f "$dir/out.wav"
    local err
    err=$("$render" "$@" 2>&1 >/dev/null)
    local rc=$?
    if [ $rc -eq 0 ] || ! grep -qE "$pattern" <<<"$err" || [ "$(wc -l <<<"$err")" -ne 1 ] || [ -e "$dir/out.wav" ]; then
        echo "FAIL: $* -> rc $rc, stderr: $err"
        failures=$((failures + 1))
    fi
}

expect_error "input file not found" "$dir/missing.wav" "$dir/out.wav"
expect_error "not a WAV file" "$dir/text.wav" "$dir/out.wav"
expect_error "unknown preset \"Tube\"" "$dir/in.wav" "$dir/out.wav" --preset Tube
expect_error "unknown parameter \"gain\"" "$dir/in.wav" "$dir/out.wav" --set gain=1
expect_error "out of range" "$dir/in.wav" "$dir/out.wav" --set drive=40
expect_error "unknown option --fast" "$dir/in.wav" "$dir/out.wav" --fast 1
expect_error "expected an input and an output file" "$dir/in.wav"

if ! "$render" "$dir/in.wav" "$dir/out.wav" --preset Saturator --set drive=6 --block 300 >"$dir/stdout"; then
    echo "FAIL: a valid render failed"; failures=$((failures + 1))
elif ! grep -qE "^in peak .* dBFS; out peak .* dBFS, rms .* dBFS$" "$dir/stdout" || [ ! -s "$dir/out.wav" ]; then
    echo "FAIL: a valid render printed: $(cat "$dir/stdout")"; failures=$((failures + 1))
fi

echo "render_cli: $failures failed"
[ $failures -eq 0 ]
