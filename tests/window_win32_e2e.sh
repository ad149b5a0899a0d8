#!/usr/bin/env bash
# Plays a person at pindrel.exe under wine: on an X server of its own, the
# program runs in a wine desktop window, xdotool types and clicks, and
# pindrel-window-driver.exe reads the boxes, the listing and the message
# boxes from outside (WM_GETTEXT across processes). Screenshots of each step
# go to BUILD_DIR/screenshots. The test files live on drive C: of the
# build's wine prefix: a folder under Z: would make the folder browser look
# through the whole Linux file system.
#
#   tests/window_win32_e2e.sh [BUILD_DIR]     (default build-win, built)
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
W=$(cd "${1:-build-win}" && pwd)

# An X server of our own for the whole run.
if [ -z "${PINDREL_E2E_XVFB:-}" ]; then
  exec env PINDREL_E2E_XVFB=1 "$src/cmake/with-xvfb" "$0" "$W"
fi

start=$SECONDS
desktop=Pindrel
shots=$W/screenshots
rm -rf "$shots"
mkdir -p "$shots"
run() { "$src/cmake/wine-run" "$W" "$@"; }
drive() { run "$W/bin/pindrel-window-driver.exe" --desktop=$desktop "$@"; }
fail() {
  echo "window_win32_e2e: $*" >&2
  import -window root "$shots/failure.png" 2>/dev/null || true
  exit 1
}
shot() { import -window root "$shots/$1.png"; }
# Polls `drive ARGS...` until it prints WANT, for 30 s at most.
wait_for() {
  local want=$1 got=""
  shift
  for _ in $(seq 150); do
    got=$(drive "$@" 2>/dev/null || true)
    [ "$got" = "$want" ] && return 0
    sleep 0.2
  done
  fail "$* gave '$got', not '$want'"
}

# The sample tree on drive C:.
prefix_c=$W/wine/prefix/drive_c
work=$prefix_c/pindrel-e2e
rm -rf "$work"
mkdir -p "$work"
cp -r "$src/examples/favorites" "$work/fav"
fav='C:\pindrel-e2e\fav'
page='C:\pindrel-e2e\page.htm'

program=
cleanup() {
  run wineserver -k >/dev/null 2>&1 || true
  [ -n "$program" ] && wait "$program" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
run wineserver -p >/dev/null 2>&1 </dev/null
run wine cmd /c exit >/dev/null 2>&1 </dev/null

# What the listing must say: the core's lines for the same tree, each
# followed by CR LF.
expected=$(run "$W/bin/pindrel-cli.exe" scan "$fav" | sed 's/$/\r/'; printf x)
expected=${expected%x}

run wine explorer /desktop=$desktop,1024x768 "$W/bin/pindrel.exe" \
  >"$shots/pindrel.log" 2>&1 </dev/null &
program=$!
read -r left top width height < <(drive wait Quorvane 60) || fail "no window Quorvane"
wait_for EDir focus
# Keys go to the X window under the pointer: the wine desktop's.
xdotool mousemove $((left + width / 2)) $((top + height / 2))
shot 01-start

# The folder's text is selected at the start: typing replaces it, Enter
# runs Scan.
xdotool type --delay 15 "$fav"
wait_for "$fav" text EDir
xdotool key Return
# The listing's whole text, its final line end included.
memo() {
  local text
  text=$(drive text Memo; printf x)
  printf '%s' "${text%x}"
}
for _ in $(seq 150); do
  [ "$(memo; printf x)" = "${expected}x" ] && break
  sleep 0.2
done
[ "$(memo; printf x)" = "${expected}x" ] || fail "the listing is not the core's: $(memo)"
shot 02-scan

# Tab to the output file, type it, Tab Tab to Generate, Enter.
xdotool key Tab
wait_for EHTMLFile focus
xdotool type --delay 15 "$page"
wait_for "$page" text EHTMLFile
xdotool key Tab Tab
wait_for BtnGenerate focus
xdotool key Return
drive wait Information 30 >/dev/null || fail "no box after Generate"
[ "$(drive box Information)" = "HTML page succesfully generated." ] ||
  fail "the box says '$(drive box Information)'"
shot 03-generated
xdotool key Return
drive gone Information 30 || fail "the box stays"
cmp <(run "$W/bin/pindrel-cli.exe" generate "$fav" -) "$work/page.htm" ||
  fail "the page differs from pindrel-cli's"

# An output file in a folder that does not exist: the error box.
wait_for BtnGenerate focus
xdotool key shift+Tab shift+Tab
wait_for EHTMLFile focus
xdotool type --delay 15 'C:\pindrel-e2e\missing\page.htm'
xdotool key Tab Tab Return
drive wait Pindrel 30 >/dev/null || fail "no error box"
[ "$(drive box Pindrel)" = "Invalid filename." ] || fail "the error box says '$(drive box Pindrel)'"
shot 04-error
xdotool key Return
drive gone Pindrel 30 || fail "the error box stays"

# A hint, with the pointer resting on Scan.
read -r left top width height < <(drive place BtnScan)
xdotool mousemove $((left + width / 2)) $((top + height / 2))
sleep 1.5
shot 05-hint

# The save dialog starts at the output file; Esc cancels it.
read -r left top width height < <(drive place SBFile)
xdotool mousemove $((left + width / 2)) $((top + height / 2)) click 1
drive wait "Save As" 30 >/dev/null || fail "no save dialog"
sleep 0.5
shot 06-save-dialog
xdotool key Escape
drive gone "Save As" 30 || fail "the save dialog stays"

# The folder browser starts at the folder; once its tree has really
# selected it, Enter takes it, with a final backslash.
read -r left top width height < <(drive place SBDir)
xdotool mousemove $((left + width / 2)) $((top + height / 2)) click 1
drive wait "Browse for Folder" 30 >/dev/null || fail "no folder browser"
wait_for fav tree "Browse for Folder"
shot 07-folder-browser
xdotool key Return
drive gone "Browse for Folder" 30 || fail "the folder browser stays"
wait_for "$fav\\" text EDir
shot 08-picked

# Alt+F4 closes the window, and with it the program.
xdotool key alt+F4
drive gone Quorvane 30 || fail "the window stays after Alt+F4"
echo "window_win32_e2e: passed in $((SECONDS - start)) s; screenshots in $shots"
