#!/usr/bin/env bash
# The command line as a user meets it: bad input or an unusable output gives one line naming
# the problem, a non-zero exit, and leaves every file as it was; good input renders.
set -u
render=$1
demo=$2
dir=$(mktemp -d)
trap 'umount "$dir/bound" 2>/dev/null; rm -rf "$dir"' EXIT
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
expect_error "text.wav: cannot read it as audio" "$out" "$dir/text.wav" "$out"
sox -n -r 48000 -c 6 "$dir/six.wav" synth 0.1 sine 300
expect_error "six.wav: .*, 48000 Hz, 6 channels: only mono and stereo files are supported" "$out" "$dir/six.wav" "$out"
expect_error "out.flac: FLAC holds integer samples only: use --bits 24" "$dir/out.flac" "$dir/in.wav" "$dir/out.flac" --bits 32
expect_error "out.mp3: unknown output format \".mp3\"" "$dir/out.mp3" "$dir/in.wav" "$dir/out.mp3"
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
python3 -c 'import socket, sys; socket.socket (socket.AF_UNIX).bind (sys.argv[1])' "$dir/socket"
expect_error "$dir/socket: is a socket" "$dir/socket" "$dir/in.wav" "$dir/socket"
if mknod "$dir/fakenull" c 1 3 2>/dev/null; then
    expect_error "$dir/fakenull: is a device" "$dir/fakenull" "$dir/in.wav" "$dir/fakenull"
    [ -c "$dir/fakenull" ] || failed "the device node was replaced"
else
    echo "note: mknod not permitted here, device output not tried"
fi
[ -d "$dir/empty-folder" ] && [ -p "$dir/pipe" ] && [ -L "$dir/link.wav" ] && [ -S "$dir/socket" ] \
    || failed "a refused output was changed"

# An output that is the input by another route is refused, and the input kept: a linked
# folder in the path, a hard link, ".." after a link (the system's "..", not the string's),
# and a bind mount. The input is 24-bit, so a float result would show in its size.
sox "$dir/in.wav" -b 24 "$dir/in24.wav"
mkdir -p "$dir/sub/deeper"
cp "$dir/in24.wav" "$dir/sub/in24.wav"
ln -s "$dir" "$dir/sub/lnk"
ln -s "$dir/sub/deeper" "$dir/up"
ln "$dir/in24.wav" "$dir/hard24.wav"
expect_error "^ferrovox-render: error: $dir/sub/lnk/in24.wav: would overwrite the input file $dir/in24.wav$" \
    "$dir/in24.wav" "$dir/in24.wav" "$dir/sub/lnk/in24.wav"
expect_error "$dir/hard24.wav: would overwrite the input file $dir/in24.wav" "$dir/in24.wav" "$dir/in24.wav" "$dir/hard24.wav"
expect_error "$dir/sub/in24.wav: would overwrite the input file $dir/sub/in24.wav" "$dir/sub/in24.wav" \
    "$dir/sub/in24.wav" "$dir/up/../in24.wav"
mkdir "$dir/original" "$dir/bound"
cp "$dir/in24.wav" "$dir/original/take.wav"
if mount --bind "$dir/original" "$dir/bound" 2>/dev/null; then
    expect_error "$dir/bound/take.wav: would overwrite the input file $dir/original/take.wav" "$dir/original/take.wav" \
        "$dir/original/take.wav" "$dir/bound/take.wav"
    umount "$dir/bound"
else
    echo "note: mount --bind not permitted here, an output through a bind mount not tried"
fi

# A batch fails a file whose output is an input, its own or another's, and leaves it as it
# was: here the output folder leads back to the folder that holds the inputs.
expect_batch_error() { # pattern in the summary, a file that must stay as it was, then the arguments
    local pattern=$1 kept=$2; shift 2
    local before; before=$(stat -c '%i %s %Y' "$kept")
    "$render" "$@" >"$dir/summary" 2>/dev/null
    local rc=$?
    if [ $rc -eq 0 ] || ! grep -qE -- "$pattern" "$dir/summary"; then
        failed "$* -> rc $rc, summary: $(cat "$dir/summary")"
    elif [ "$(stat -c '%i %s %Y' "$kept")" != "$before" ]; then
        failed "$* changed $kept"
    fi
}
expect_batch_error "^in24.wav +error: $dir/sub/lnk/in24.wav: would overwrite the input file $dir/in24.wav$" "$dir/in24.wav" \
    --out-dir "$dir/sub/lnk" "$dir/sub/in24.wav" "$dir/in24.wav"
expect_batch_error "^in24.wav +error: $dir/sub/lnk/in24.wav: would overwrite the input file $dir/in24.wav$" "$dir/in24.wav" \
    --out-dir "$dir/sub/lnk" "$dir/in24.wav"
cp "$dir/text.wav" "$dir/notes.txt"
expect_batch_error "^notes.txt +error: $dir/notes.txt: cannot read it as audio" "$dir/notes.txt" \
    --out-dir "$dir/sub/deeper" "$dir/notes.txt"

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

# Files as users have them, written by sox (and RF64 by libsndfile's own converter), in
# every sample format; outputs in each container, read by soxi without a complaint.
reference=$dir/formats-reference.wav
sox -n -r 44100 -c 2 -b 32 -e floating-point "$reference" synth 1 sine 300 sine 500 gain -4
"$render" "$reference" "$dir/expected.wav" --preset DI >/dev/null
sox "$reference" -b 16 -e signed-integer "$dir/in-s16.wav"
sox "$reference" -b 16 -e signed-integer -t wavpcm "$dir/in-s16-plain.wav"
sox "$reference" -b 24 -e signed-integer "$dir/in-s24.wav"
sox "$reference" -b 32 -e signed-integer "$dir/in-s32.wav"
sox "$reference" -b 64 -e floating-point "$dir/in-f64.wav"
sox "$reference" -b 24 "$dir/in-s24.aiff"
sox "$reference" -b 24 "$dir/in-s24.flac"
sndfile-convert "$reference" "$dir/in-f32.rf64" && mv "$dir/in-f32.rf64" "$dir/in-rf64.wav"
for input in "$dir"/in-s16.wav "$dir"/in-s16-plain.wav "$dir"/in-s24.wav "$dir"/in-s32.wav "$dir"/in-f64.wav \
             "$dir"/in-s24.aiff "$dir"/in-s24.flac "$dir"/in-rf64.wav; do
    name=$(basename "$input")
    if ! "$render" "$input" "$dir/from-$name.wav" --preset DI >/dev/null 2>"$dir/stderr"; then
        failed "$name was not read: $(cat "$dir/stderr")"; continue
    fi
    # 16-bit input differs from the float reference by its quantisation only.
    difference=$(sox -m -v 1 "$dir/from-$name.wav" -v -1 "$dir/expected.wav" -n stat 2>&1 | awk '/Maximum amplitude/ { print $3 }')
    awk -v d="$difference" 'BEGIN { exit !(d < 1e-4) }' || failed "$name rendered differently: largest difference $difference"
done
for output in out.wav out.aiff out.flac; do
    bits=32; [ "$output" = out.flac ] && bits=24
    "$render" "$dir/in.wav" "$dir/$output" >/dev/null
    info=$(soxi "$dir/$output" 2>&1)
    grep -qi warn <<<"$info" && failed "soxi complains about $output: $info"
    [ "$(soxi -b "$dir/$output")" = "$bits" ] || failed "$output holds $(soxi -b "$dir/$output")-bit samples"
done
"$render" "$dir/in.wav" "$dir/out24.wav" --bits 24 >/dev/null
[ "$(soxi -e "$dir/out24.wav")" = "Signed Integer PCM" ] && [ -z "$(soxi "$dir/out24.wav" 2>&1 | grep -i warn)" ] \
    || failed "--bits 24 did not write clean 24-bit WAV"

# Integer output that clips says so, and reports the level of the file as written.
"$render" "$dir/in.wav" "$dir/hot.wav" --bits 24 --set trim=24 >"$dir/stdout" 2>"$dir/stderr"
grep -qE "^ferrovox-render: warning: $dir/hot.wav: [0-9]+ samples clipped at full scale .*peak before clipping [0-9.]+ dBFS\)$" "$dir/stderr" \
    || failed "no clipping warning: $(cat "$dir/stderr")"
grep -qE "out peak (0\.00|-0\.00) dBFS" "$dir/stdout" || failed "the reported peak is not the file's: $(cat "$dir/stdout")"
"$render" "$dir/in.wav" "$dir/cool.wav" --bits 24 >/dev/null 2>"$dir/stderr"
[ ! -s "$dir/stderr" ] || failed "a warning without clipping: $(cat "$dir/stderr")"

# A folder of stems at once: each file as a single render would make it, a failing file
# (unreadable, or a second input of the same name) reported in the summary without
# stopping or spoiling the others, and a non-zero exit.
mkdir -p "$dir/stems/other" "$dir/rendered"
for i in 1 2 3 4 5; do sox -n -r 48000 -c 2 -b 24 "$dir/stems/stem$i.wav" synth 2 sine $((150 * i)) gain -6; done
cp "$dir/stems/stem1.wav" "$dir/stems/other/stem1.wav"
printf 'junk' > "$dir/stems/broken.wav"
"$render" --out-dir "$dir/rendered" --preset Vintage --set drive=3 "$dir"/stems/stem*.wav "$dir/stems/broken.wav" \
    "$dir/stems/other/stem1.wav" >"$dir/summary" 2>"$dir/stderr"
rc=$?
[ $rc -ne 0 ] || failed "a batch with failing files exited 0"
grep -qx "ferrovox-render: 2 of 7 files failed" "$dir/stderr" || failed "batch stderr: $(cat "$dir/stderr")"
grep -qE "^broken.wav +error: .*broken.wav: cannot read it as audio" "$dir/summary" || failed "no error line for broken.wav"
grep -qE "^stem1.wav +error: the same output name as $dir/stems/stem1.wav$" "$dir/summary" || failed "no error for the second stem1.wav"
for i in 1 2 3 4 5; do
    grep -qE "^stem$i.wav +-6.00 +-9.01 " "$dir/summary" || failed "no levels for stem$i.wav"
    "$render" "$dir/stems/stem$i.wav" "$dir/single.wav" --preset Vintage --set drive=3 >/dev/null
    cmp -s "$dir/single.wav" "$dir/rendered/stem$i.wav" || failed "stem$i.wav in the batch differs from a single render"
done
[ ! -e "$dir/rendered/broken.wav" ] && [ -z "$(leftovers)" ] || failed "a failed batch file left something behind"
"$render" --out-dir "$dir/rendered" --jobs 1 "$dir/stems/stem2.wav" >/dev/null 2>&1 || failed "--jobs 1 failed"
"$render" "$dir/stems/stem2.wav" "$dir/single.wav" >/dev/null
cmp -s "$dir/rendered/stem2.wav" "$dir/single.wav" || failed "a batch of one on one worker differs from a single render"
"$render" --out-dir "$dir/new/nested" "$dir/in.wav" >/dev/null 2>&1 && [ -f "$dir/new/nested/in.wav" ] \
    || failed "--out-dir did not make a missing folder and its parents"
expect_error "$dir/in24.wav: exists and is not a folder" "$dir/in24.wav" --out-dir "$dir/in24.wav" "$dir/in.wav"
expect_error "--jobs must be 1 to 64, got 0" "$out" --out-dir "$dir/rendered" --jobs 0 "$dir/in.wav"
expect_error "--jobs is for --out-dir" "$out" "$dir/in.wav" "$out" --jobs 2

# Help names every option, parameter and voicing; the version is the release's.
help=$("$render" --help)
for word in --preset --set --block --power --bits --version --out-dir --jobs drive trim substeps N1 N2 R1 R2 Lsig1 Lsig2 RL Ac lc Ms \
            a_ja k_ja c_rev alpha "Line Iron" "Line Nickel" "Mic In" DI Vintage Saturator; do
    grep -qF -- "$word" <<<"$help" || failed "--help does not mention $word"
done
[ "$("$render" --version)" = "ferrovox-render 1.0.0" ] || failed "--version printed $("$render" --version)"

# A log gets no progress bar.
"$render" "$dir/six-seconds.wav" "$dir/six-out.wav" >/dev/null 2>"$dir/stderr"
[ ! -s "$dir/stderr" ] || failed "progress drawn into a log: $(head -c 80 "$dir/stderr")"

# In a terminal the bar is drawn, and an error after it starts on a line of its own: here the
# output folder disappears while the render runs.
# The waits below end as soon as the render's temporary file exists; their bounds only
# matter on a machine busy with other tests.
mkdir "$dir/vanishing"
script -qec "'$render' '$dir/long.wav' '$dir/vanishing/out.wav'" "$dir/terminal" >/dev/null 2>&1 &
pid=$!
for _ in $(seq 1000); do [ -n "$(find "$dir/vanishing" -name '.*ferrovox-*' 2>/dev/null)" ] && break; sleep 0.02; done
rm -rf "$dir/vanishing"
wait $pid
grep -q '%' "$dir/terminal" || failed "no progress bar in a terminal"
tr -d '\r' <"$dir/terminal" | grep -qa '^ferrovox-render: error: .*vanishing/out.wav: cannot replace it' \
    || failed "the error did not start on a line of its own: $(tr -d '\r' <"$dir/terminal" | tail -c 200)"

# Ctrl-C, a kill, a closed terminal or Ctrl-\ during a render leaves nothing behind. A script's
# background jobs start with SIGINT and SIGQUIT ignored, and the tool keeps what it is given
# ignored, so the render starts with them as a terminal's foreground job has them.
start_long_render() { # an option for env, then the output
    (ulimit -c 0; exec env "$1" "$render" "$dir/long.wav" "$2" >/dev/null 2>&1) &
    pid=$!
    for _ in $(seq 400); do [ -n "$(leftovers)" ] && break; sleep 0.05; done
}
for signal in INT TERM HUP QUIT; do
    start_long_render --default-signal=INT,QUIT "$dir/interrupted.wav"
    kill -s "$signal" $pid; wait $pid
    [ -z "$(leftovers)" ] && [ ! -e "$dir/interrupted.wav" ] || failed "SIG$signal left files behind"
done

# kill -9 cannot be caught: it leaves the hidden temporary file the manual page describes.
start_long_render --default-signal=INT,QUIT "$dir/interrupted.wav"
kill -s KILL $pid; wait $pid
[ -n "$(find "$dir" -maxdepth 1 -name '.interrupted.ferrovox-??????.wav')" ] && [ ! -e "$dir/interrupted.wav" ] \
    || failed "kill -9 left: $(leftovers)"
rm -f "$dir"/.interrupted.ferrovox-*

# Under nohup a closed terminal does not stop the render.
start_long_render --ignore-signal=HUP "$dir/nohup.wav"
kill -s HUP $pid; wait $pid
[ -f "$dir/nohup.wav" ] && [ -z "$(leftovers)" ] || failed "a render under nohup did not survive SIGHUP"

# Loudness as a meter reads it: the figures printed agree with ffmpeg's EBU R128 meter, and
# --match-loudness brings loud and quiet material out at the input's loudness.
ffmpeg_lufs() { ffmpeg -hide_banner -nostats -i "$1" -af ebur128 -f null - 2>&1 | awk '/Integrated loudness:/ { f = 1 } f && /I:/ { print $2; exit }'; }
near() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" -v t="$3" 'BEGIN { d = a - b; exit !(d <= t && d >= -t) }'; }
sox -n -r 48000 -c 2 -b 32 -e floating-point "$dir/loud.wav" synth 8 pinknoise gain -8
sox -n -r 44100 -c 1 -b 32 -e floating-point "$dir/quiet.wav" synth 8 sine 220 sine 3000 gain -42
for input in loud quiet; do
    "$render" "$dir/$input.wav" "$dir/$input-out.wav" --preset Saturator >"$dir/stdout" 2>&1
    printed=$(grep -oE -- '-?[0-9.]+ LUFS' "$dir/stdout" | cut -d' ' -f1 | tr '\n' ' ')
    read -r printed_in printed_out <<<"$printed"
    near "$printed_in" "$(ffmpeg_lufs "$dir/$input.wav")" 0.1 && near "$printed_out" "$(ffmpeg_lufs "$dir/$input-out.wav")" 0.1 \
        || failed "$input: printed $printed, ffmpeg reads $(ffmpeg_lufs "$dir/$input.wav") and $(ffmpeg_lufs "$dir/$input-out.wav")"

    "$render" "$dir/$input.wav" "$dir/$input-matched.wav" --preset Saturator --match-loudness >"$dir/stdout" 2>&1
    grep -qE "^output trim -?[0-9]+\.[0-9] dB matches the input's loudness$" "$dir/stdout" || failed "$input: no trim printed: $(cat "$dir/stdout")"
    near "$(ffmpeg_lufs "$dir/$input-matched.wav")" "$(ffmpeg_lufs "$dir/$input.wav")" 0.1 \
        || failed "$input: matched to $(ffmpeg_lufs "$dir/$input-matched.wav") LUFS, input $(ffmpeg_lufs "$dir/$input.wav") LUFS"
done
sox -n -r 48000 -c 2 -b 32 -e floating-point "$dir/short.wav" synth 0.3 sine 1000 gain -10
expect_error "short.wav: --match-loudness needs an input with a measurable loudness" "$dir/short-out.wav" \
    "$dir/short.wav" "$dir/short-out.wav" --match-loudness

# A float output above 0 dBTP is not clipped, but a converter may clip it: one line says so.
"$render" "$dir/loud.wav" "$dir/hot-float.wav" --set trim=12 >/dev/null 2>"$dir/stderr"
grep -qE "^ferrovox-render: warning: $dir/hot-float.wav: true peak [0-9.]+ dBTP: " "$dir/stderr" && [ "$(wc -l <"$dir/stderr")" -eq 1 ] \
    || failed "no true-peak warning: $(cat "$dir/stderr")"

echo "render_cli: $failures failed"
[ $failures -eq 0 ]
