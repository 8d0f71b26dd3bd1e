#!/bin/bash
# Measures korvex in a private X server (Xvfb), at the BASIC prompt, zoom
# 200 %, real time:
#   - the time to the first picture over RUNS starts (KORVEX_TRACE_STARTUP),
#   - the CPU time it uses over SECONDS (utime + stime from /proc/PID/stat).
# With BUSY=1 the CPU time is measured while a BASIC loop prints a new
# number every pass, so the screen scrolls all the time and every row's
# text changes as it moves (rows all alike would scroll without changing a
# pixel).
# usage: [BUSY=1] scripts/measure_desktop.sh [KORVEX] [SECONDS] [RUNS]
set -euo pipefail
bin=$(realpath "${1:-build/desktop/korvex}")
seconds=${2:-30}
runs=${3:-5}
for tool in Xvfb xdotool; do
    command -v $tool > /dev/null || { echo "$tool is missing (scripts/packages.txt)" >&2; exit 2; }
done

dir=$(mktemp -d)
server=""
emulator=""
cleanup() {
    [ -n "$emulator" ] && kill -9 "$emulator" 2> /dev/null || true
    [ -n "$server" ] && kill "$server" 2> /dev/null || true
    rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"

# korvex.ini with the defaults (French, BASIC 1.1, 16K, 4000 kHz, zoom 200 x
# 200, volume 4), so no About box comes first.
printf '\x05\x00\x01\x00\x0f\xa0\x03\x00\xc8\x00\xc8\x04\x00\x00\x00\x00' > korvex.ini
printf '\x00\x00\x00\x00\x40\x00\xff\x00\x00\x00\x00\x00\x00\x00\x00\x00' >> korvex.ini
printf '\x00\x00\x00' >> korvex.ini

exec 3< <(Xvfb -displayfd 4 -screen 0 1024x768x24 -nolisten tcp 4>&1 2> /dev/null & echo "pid $!")
read -r _ server <&3
read -r -t 15 number <&3
export DISPLAY=":$number"

printf '10 PRINT I:I=I+1:GOTO 10\rRUN\r' > busy.txt

start() {
    KORVEX_TRACE_STARTUP=1 "$bin" "$@" > korvex.log 2>&1 &
    emulator=$!
    for _ in $(seq 200); do
        grep -q "first picture" korvex.log && return 0
        sleep 0.05
    done
    echo "no picture within 10 s" >&2
    exit 1
}

for run in $(seq "$runs"); do
    start
    echo "start $run: $(grep -o 'first picture.*' korvex.log)"
    kill -9 "$emulator"
    wait "$emulator" 2> /dev/null || true
    emulator=""
done

if [ "${BUSY:-0}" = 1 ]; then
    start busy.txt
else
    start
fi
sleep 3  # past the banner, at the prompt (or the loop running)
ticks=$(getconf CLK_TCK)
before=$(awk '{print $14 + $15}' /proc/$emulator/stat)
sleep "$seconds"
after=$(awk '{print $14 + $15}' /proc/$emulator/stat)
echo "cpu: $((after - before)) ticks of 1/$ticks s in $seconds s:" \
    "$(( (after - before) * 10000 / (ticks * seconds) / 100 )).$(printf '%02d' $(( (after - before) * 10000 / (ticks * seconds) % 100 ))) % of one core"
