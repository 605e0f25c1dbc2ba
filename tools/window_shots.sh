#!/usr/bin/env bash
# Screenshots of the real program on a 1920x1080 virtual screen at the
# automatic interface size (93 %): the main window with a photo open, its
# menu, the text window (empty, then with a line typed) and the print
# window, in one language: OUTDIR/{main,menu,prompt,text,print}-LANG.png
#   [UIZOOM=50] tools/window_shots.sh BINARY LANG OUTDIR
# e.g. for l in en fr pl; do tools/window_shots.sh build/bin/pastelloquin $l /tmp/shots; done
# Needs xvfb-run, xdotool and ImageMagick's import (apt-get install xvfb
# xdotool imagemagick). Each language runs with its own settings folder
# (HOME) so nothing of a user's settings is read or changed.
set -euo pipefail
bin=$(readlink -f "$1"); lang=$2; mkdir -p "$3"; out=$(readlink -f "$3")
photo=$out/photo.jpg
[ -f "$photo" ] || /usr/bin/convert -size 2560x1707 -seed 7 plasma:skyblue-darkgreen -blur 0x2 "$photo"
home=$(mktemp -d)
mkdir -p "$home/Documents/Pastelloquin"
printf 'language=%s\n' "$lang" > "$home/Documents/Pastelloquin/settings.txt"
# UIZOOM=50 (or another size) instead of the automatic one.
[ -z "${UIZOOM:-}" ] || printf 'uizoom=%s\n' "$UIZOOM" >> "$home/Documents/Pastelloquin/settings.txt"

xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
set -e
bin=$1; lang=$2; out=$3; photo=$4; home=$5
# The program runs with a settings folder of its own.
HOME=$home XDG_DOCUMENTS_DIR=$home/Documents "$bin" "$photo" >"$home/log.txt" 2>&1 &
pid=$!
shot() { sleep 1.5; import -window root "$out/$1-$lang.png"; }
# Start-up: splash, window, photo.
sleep 12
win=$(xdotool search --sync --onlyvisible --name Pastelloquin | tail -1)
xdotool windowactivate --sync "$win" 2>/dev/null || true
# The photo opens at 100 %; Ctrl+F fits it to the view.
xdotool key ctrl+f
xdotool mousemove 960 1070
shot main
# The main menu (F10 opens and closes it).
xdotool key F10
shot menu
xdotool key F10
sleep 1
# The text window: its command is the "Add text" row of the tools; the
# row sits at the same place in every language at this size.
xdotool mousemove --sync ${ADD_TEXT_X:-68} ${ADD_TEXT_Y:-206} click 1
xdotool mousemove 960 1070
# The empty field with its prompt, then a line typed into it.
shot prompt
xdotool type --delay 40 "Pastelloquin 93"
xdotool mousemove 960 1070
shot text
xdotool key Escape
sleep 1
# The print window: Ctrl+P.
xdotool key ctrl+p
xdotool mousemove 960 1070
shot print
kill $pid
wait $pid 2>/dev/null || true
' _ "$bin" "$lang" "$out" "$photo" "$home"
rm -rf "$home"
