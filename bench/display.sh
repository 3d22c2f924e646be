#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
# The display's costs beside a bare-Qt floor, program and floor taking turns:
#   bench/display.sh [build-dir] [runs, 5] [platforms, "xcb wayland offscreen"] [rows, "stars change idle"]
# On a real X server (Xvfb), a Wayland compositor (weston, headless, drawing
# with pixman from shared-memory buffers) and offscreen; all CPU time of the
# process over a fixed wall window, medians of the runs, and the ratio
# program/floor as the median of each run's pair. Each row shows the
# platforms beside each other. Needs Xvfb (xvfb-run), weston, Qt's Wayland
# plug-in, dbus-run-session, mpv with mpv-mpris, and sox.
#   stars   a shown rating: the main window with the five-star movie playing,
#           above the window still, against a QLabel + QMovie of the same GIF
#   idle    the whole program with one player on one unchanging track,
#           against a window with a 3 s timer and a label
#   change  a track change shown, against two labels getting new texts
set -eu
if [ "${1:-}" = --inside ]; then
    inside=$2
    shift 2
fi
build=$(cd "${1:-build}" && pwd)
runs=${2:-5}
platforms=${3:-xcb wayland offscreen}
rows=${4:-stars change idle}
here=$(cd "$(dirname "$0")" && pwd)

# The figure on a program's line "<who> <kind> <value> <unit>".
figure() {
    sh -c "$1" 2>/dev/null | awk '$2 ~ /^(stars|movie|idle|change)$/ { print $3 }' | tail -n 1
}

median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs program and floor in turn and prints one row of the table.
compare() {
    label=$1 unit=$2 program=$3 floor=$4
    : > "$work/pairs"
    for _ in $(seq "$runs"); do
        echo "$(figure "$program") $(figure "$floor")" >> "$work/pairs"
    done
    pm=$(cut -d' ' -f1 "$work/pairs" | median)
    fm=$(cut -d' ' -f2 "$work/pairs" | median)
    ratio=$(awk '$2 > 0 { print $1 / $2 }' "$work/pairs" | median)
    range=$(cut -d' ' -f1 "$work/pairs" | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }')
    frange=$(cut -d' ' -f2 "$work/pairs" | sort -g | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%s-%s", a, b }')
    printf '%-9s %-6s %-9s program %8.3f (%s)  floor %8.3f (%s)  ratio %6.3f\n' \
        "$inside" "$label" "$unit" "$pm" "$range" "$fm" "$frange" "$ratio"
}

if [ -n "${inside:-}" ]; then
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    export QT_QPA_PLATFORM=$inside
    gif="$here/../resources/stars5.gif"
    case $rows in *stars*)
        compare stars ms/s "'$build/bin/bench_stars' 10" "'$build/bin/bench_floor' movie 10 '$gif'" ;;
    esac
    case $rows in *change*)
        compare change ms/change "'$build/bin/bench_trackchange' 20" "'$build/bin/bench_floor' change 20" ;;
    esac
    case $rows in *idle*) ;; *) exit 0 ;; esac
    # One player on one track, and a preferences file, so that the program
    # does not open the first-run settings.
    mkdir -p "$work/config"
    printf '#0 1\r#1 1\r#2 DejaVu Sans\r#A English\r' > "$work/config/Klangfeld Einstellungen"
    sox -n --comment "TITLE=Blue Morning" --comment "ARTIST=Quiet Harbour" -r 8000 -c 1 "$work/blue.ogg" \
        synth 2 sine 440
    mpv --no-config --really-quiet --no-video --ao=null --idle=no --loop=inf \
        --script=/usr/lib/mpv-mpris/mpris.so "$work/blue.ogg" &
    player=$!
    for _ in $(seq 100); do [ -n "$(playerctl -l 2>/dev/null)" ] && break; sleep 0.1; done
    export XDG_CONFIG_HOME=$work/config
    compare idle ms/min "'$build/bin/bench_idle' 30" "'$build/bin/bench_floor' idle 30"
    kill $player
    wait $player 2>/dev/null || true
    exit 0
fi

# Runs the rows on a weston of its own, on a socket in a runtime folder of
# its own, and ends it.
onWayland() {
    runtime=$(mktemp -d)
    XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --use-pixman --width=1280 --height=1024 \
        --no-config --idle-time=0 --socket=klangfeld-bench --log="$runtime/weston.log" &
    compositor=$!
    for _ in $(seq 100); do [ -S "$runtime/klangfeld-bench" ] && break; sleep 0.1; done
    XDG_RUNTIME_DIR=$runtime WAYLAND_DISPLAY=klangfeld-bench dbus-run-session -- \
        sh "$0" --inside wayland "$build" "$runs" wayland "$rows"
    kill $compositor
    wait $compositor 2>/dev/null || true
    rm -rf "$runtime"
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $runs runs each"
table=$(mktemp)
trap 'rm -f "$table"' EXIT
for platform in $platforms; do
    case $platform in
    xcb) dbus-run-session -- xvfb-run -a -s '-screen 0 1280x1024x24' sh "$0" --inside xcb "$build" "$runs" xcb "$rows" ;;
    wayland) onWayland ;;
    *) dbus-run-session -- sh "$0" --inside "$platform" "$build" "$runs" "$platform" "$rows" ;;
    esac 2>&1 | grep -v -e 'fd limit' -e 'XDG_RUNTIME_DIR not set' >> "$table"
done
# Each row on every platform together; anything else said on the way, first.
awk -v rows="$rows" 'BEGIN { split(rows, r, " "); for (i in r) known[r[i]] = 1 } !($2 in known)' "$table"
for row in $rows; do
    awk -v row="$row" '$2 == row' "$table"
done
