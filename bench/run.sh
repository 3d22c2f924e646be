#!/bin/sh
# SPDX-FileCopyrightText: 2026 The Klangfeld developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the now-playing measurements from a build tree:
#   bench/run.sh [build-dir]
# 1. one track tick with trivial scripts, 2. with the shipped scripts asking a
# real mpv (mpv-mpris) on a private D-Bus session, 3. the in-process MPRIS
# source against the shipped scripts, with mpv on a private D-Bus session,
# 4. a shown rating (the main window with a star movie playing), 5. the
# program's resident memory after a minute of ticking with a new track on
# every tick, 6. the whole program under hostile input (script answers of a
# million characters, a preferences file of 1 MiB of line ends) beside a bare
# window, on Xvfb. bench/display.sh sets the display's costs beside a bare-Qt
# floor, on X too.
set -eu
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

scripts=$work/trivial/klangfeld/scripts
mkdir -p "$scripts"
printf '#!/bin/sh\necho "Blue Morning"\n' > "$scripts/170"
printf '#!/bin/sh\necho "Quiet Harbour"\n' > "$scripts/168"
printf '#!/bin/sh\necho 60\n' > "$scripts/169"
chmod +x "$scripts"/*

echo "== trivial scripts"
XDG_CONFIG_HOME=$work/trivial QT_QPA_PLATFORM=offscreen "$build/bin/bench_tracktick" 50

echo "== shipped scripts, mpv playing"
sox -n --comment "TITLE=Blue Morning" --comment "ARTIST=Quiet Harbour" -r 8000 -c 1 "$work/blue.ogg" synth 2 sine 440
mkdir -p "$work/none"
dbus-run-session -- sh -c '
    mpv --no-config --really-quiet --no-video --ao=null --idle=no --loop=inf \
        --script=/usr/lib/mpv-mpris/mpris.so "$1" &
    player=$!
    for _ in $(seq 100); do [ -n "$(playerctl -l 2>/dev/null)" ] && break; sleep 0.1; done
    sleep 1
    XDG_CONFIG_HOME=$2 QT_QPA_PLATFORM=offscreen "$3/bin/bench_tracktick" 20
    kill $player' sh "$work/blue.ogg" "$work/none" "$build" 2>&1 | grep -v 'fd limit'

echo "== MPRIS source and shipped scripts, mpv playing"
dbus-run-session -- "$build/bin/bench_mpris" 20 2>&1 | grep -v 'fd limit'

echo "== MPRIS source against a player flooding the bus, and signals of 32 MB"
dbus-run-session -- "$build/bin/bench_mpris_hostile" 2>&1 | grep -v 'fd limit'

echo "== a shown rating"
QT_QPA_PLATFORM=offscreen "$build/bin/bench_stars" 10

echo "== resident memory, a new track every tick"
scripts=$work/changing/klangfeld/scripts
mkdir -p "$scripts"
# Digits would all become blanks; letters make every answer a new track.
printf '#!/bin/sh\necho "Track $(date +%%N | tr 0-9 a-j)"\n' > "$scripts/170"
printf '#!/bin/sh\necho "Artist $(date +%%N | tr 0-9 a-j)"\n' > "$scripts/168"
printf '#!/bin/sh\necho $(( $(date +%%S) %% 6 * 20 ))\n' > "$scripts/169"
chmod +x "$scripts"/*
# A preferences file, so that the program does not open the first-run settings.
printf '#0 1\r#1 1\r#2 DejaVu Sans\r#A English\r' > "$work/changing/Klangfeld Einstellungen"
XDG_CONFIG_HOME=$work/changing QT_QPA_PLATFORM=offscreen "$build/bin/klangfeld" &
program=$!
sleep 4
echo "after  4 s: $(grep VmRSS /proc/$program/status)"
sleep 60
echo "after 64 s: $(grep VmRSS /proc/$program/status)"
kill $program
wait $program 2>/dev/null || true

echo "== input from outside, on Xvfb"
for run in "floor 8000" "normal 8000" "script 8000" "preferences 8000" "script 3500"; do
    # The last one quits during the first track tick, which comes after 3 s.
    # shellcheck disable=SC2086
    xvfb-run -a -s '-screen 0 1280x1024x24' "$build/bin/bench_input" $run 2>&1 | grep -v XDG_RUNTIME_DIR
done
