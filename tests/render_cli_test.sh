#!/usr/bin/env bash
# The command line as a user meets it: bad input or an unusable output gives one line naming
# the problem, a non-zero exit, and leaves every file as it was; good input renders.
set -u
render=$1
demo=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
failures=0
failed() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$demo" "$dir/in.wav" || { echo "cannot make the demo signal"; exit 1; }
printf 'not audio' > "$dir/text.wav"
sox -n -r 48000 -c 2 -b 32 -e floating-point "$dir/long.wav" synth 120 sine 440 gain -6 || { echo "sox failed"; exit 1; }
sox -n -r 48000 -c 2 -b 32 -e floating-point "$dir/six-seconds.wav" synth 6 sine 440 gain -6

# Only the inputs and what a test put there may lie in the folder afterwards.
leftovers() { find "$dir" -name '.*ferrovox-*' | head -n 1; }

expect_error() { # pattern, output path, then the remaining arguments
    local pattern=$1 out=$2; shift 2
    local before; before=$(stat -c '%F %i %s' "$out" 2>/dev/null)
    local err rc
    err=$("$render" "$@" 2>&1 >/dev/null); rc=$?
    if [ $rc -eq 0 ] || ! grep -qE -- "$pattern" <<<"$err" || [ "$(wc -l <<<"$err")" -ne 1 ]; then
        failed "$* -> rc $rc, stderr: $err"
    elif [ "$(stat -c '%F %i %s' "$out" 2>/dev/null)" != "$before" ]; then
        failed "$* changed $out"
    elif [ -n "$(leftovers)" ]; then
        failed "$* left $(leftovers) behind"
    fi
}

out=$dir/out.wav
expect_error "input file not found" "$out" "$dir/missing.wav" "$out"
expect_error "not a WAV file" "$out" "$dir/text.wav" "$out"
expect_error "unknown preset \"Tube\"" "$out" "$dir/in.wav" "$out" --preset Tube
expect_error "unknown parameter \"gain\"" "$out" "$dir/in.wav" "$out" --set gain=1
expect_error "out of range" "$out" "$dir/in.wav" "$out" --set drive=40
expect_error "unknown option --fast" "$out" "$dir/in.wav" "$out" --fast 1
expect_error "expected an input and an output file" "$out" "$dir/in.wav"
expect_error "unknown preset \"9\"" "$out" "$dir/in.wav" "$out" --set preset=9

# Outputs that are not files to write: refused before any audio, named as the user gave them.
mkdir "$dir/empty-folder" "$dir/full-folder"; touch "$dir/full-folder/keep"
mkfifo "$dir/pipe"
ln -s "$dir/in.wav" "$dir/link.wav"
expect_error "^ferrovox-render: error: $dir/empty-folder: is a folder$" "$dir/empty-folder" "$dir/in.wav" "$dir/empty-folder"
expect_error "$dir/full-folder: is a folder" "$dir/full-folder" "$dir/long.wav" "$dir/full-folder"
expect_error "$dir/pipe: is a named pipe" "$dir/pipe" "$dir/in.wav" "$dir/pipe"
expect_error "$dir/link.wav: is a symbolic link" "$dir/link.wav" "$dir/in.wav" "$dir/link.wav"
expect_error "$dir/nowhere/out.wav: the folder $dir/nowhere does not exist" "$dir/nowhere/out.wav" "$dir/in.wav" "$dir/nowhere/out.wav"
if mknod "$dir/fakenull" c 1 3 2>/dev/null; then
    expect_error "$dir/fakenull: is a device" "$dir/fakenull" "$dir/in.wav" "$dir/fakenull"
    [ -c "$dir/fakenull" ] || failed "the device node was replaced"
else
    echo "note: mknod not permitted here, device output not tried"
fi
[ -d "$dir/empty-folder" ] && [ -p "$dir/pipe" ] && [ -L "$dir/link.wav" ] || failed "a refused output was changed"

# A valid render prints the levels; an existing file is replaced whole.
printf 'old contents' > "$out"
if ! "$render" "$dir/in.wav" "$out" --preset Saturator --set drive=6 --block 300 >"$dir/stdout" 2>"$dir/stderr"; then
    failed "a valid render failed: $(cat "$dir/stderr")"
elif ! grep -qE "^in peak .* dBFS; out peak .* dBFS, rms .* dBFS$" "$dir/stdout" || ! soxi "$out" >/dev/null 2>&1; then
    failed "a valid render printed: $(cat "$dir/stdout")"
fi
[ -z "$(leftovers)" ] || failed "a valid render left $(leftovers) behind"

# --set preset=N is --preset N: the voicing first, then the other settings, in any order.
"$render" "$dir/in.wav" "$dir/a.wav" --preset 3 --set drive=6 >/dev/null
"$render" "$dir/in.wav" "$dir/b.wav" --set preset=3 --set drive=6 >/dev/null
"$render" "$dir/in.wav" "$dir/c.wav" --set drive=6 --set preset=3 >/dev/null
"$render" "$dir/in.wav" "$dir/d.wav" --preset 3 >/dev/null
cmp -s "$dir/a.wav" "$dir/b.wav" && cmp -s "$dir/a.wav" "$dir/c.wav" || failed "--set preset=3 differs from --preset 3"
cmp -s "$dir/a.wav" "$dir/d.wav" && failed "drive was thrown away after --set preset=3"

# Integer output that clips says so, and reports the level of the file as written.
"$render" "$dir/in.wav" "$dir/hot.wav" --bits 24 --set trim=24 >"$dir/stdout" 2>"$dir/stderr"
grep -qE "^ferrovox-render: warning: [0-9]+ samples clipped at full scale .*peak before clipping [0-9.]+ dBFS\)$" "$dir/stderr" \
    || failed "no clipping warning: $(cat "$dir/stderr")"
grep -qE "out peak (0\.00|-0\.00) dBFS" "$dir/stdout" || failed "the reported peak is not the file's: $(cat "$dir/stdout")"
"$render" "$dir/in.wav" "$dir/cool.wav" --bits 24 >/dev/null 2>"$dir/stderr"
[ ! -s "$dir/stderr" ] || failed "a warning without clipping: $(cat "$dir/stderr")"

# Help names every option, parameter and voicing; the version is the release's.
help=$("$render" --help)
for word in --preset --set --block --power --bits --version drive trim substeps N1 N2 R1 R2 Lsig1 Lsig2 RL Ac lc Ms \
            a_ja k_ja c_rev alpha "Line Iron" "Line Nickel" "Mic In" DI Vintage Saturator; do
    grep -qF -- "$word" <<<"$help" || failed "--help does not mention $word"
done
[ "$("$render" --version)" = "ferrovox-render 1.0.0" ] || failed "--version printed $("$render" --version)"

# A log gets no progress bar.
"$render" "$dir/six-seconds.wav" "$dir/six-out.wav" >/dev/null 2>"$dir/stderr"
[ ! -s "$dir/stderr" ] || failed "progress drawn into a log: $(head -c 80 "$dir/stderr")"

# Ctrl-C or a kill during a render leaves nothing behind.
for signal in INT TERM; do
    "$render" "$dir/long.wav" "$dir/interrupted.wav" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do [ -n "$(leftovers)" ] && break; sleep 0.05; done
    kill -s "$signal" $pid; wait $pid
    [ -z "$(leftovers)" ] && [ ! -e "$dir/interrupted.wav" ] || failed "SIG$signal left files behind"
done

echo "render_cli: $failures failed"
[ $failures -eq 0 ]
