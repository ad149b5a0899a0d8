#!/usr/bin/env bash
# Plays a person at pindrel.exe under wine: on an X server of its own, the
# program runs in a wine desktop window, xdotool types and clicks, and
# pindrel-window-driver.exe reads the boxes, the listing and the message
# boxes from outside (WM_GETTEXT across processes) and what a screen reader
# learns (MSAA). Screenshots of each step, and of the window at 96, 144 and
# 192 dpi with its menu closed and open, go to BUILD_DIR/screenshots. The test files live on drive C: of the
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
# The message table's line, then the file and the system's reason.
error_text=$(drive box Pindrel)
[ "${error_text%%$'\n'*}" = "Invalid filename." ] &&
  [[ "$error_text" == *$'\n'"'C:\pindrel-e2e\missing\page.htm': "?* ]] ||
  fail "the error box says '$error_text'"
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

# What a screen reader learns of the window, read through MSAA from another
# process as a reader reads it (wine's words for the roles).
tab=$'\t'
want_tree="Window${tab}dialog${tab}Quorvane
LeftPanel${tab}pane${tab}
Memo${tab}text${tab}Listing
Label1${tab}static text${tab}Favorites directory:
EDir${tab}text${tab}Favorites directory:
SBDir${tab}push button${tab}Select Favorites directory
Label2${tab}static text${tab}Output file:
EHTMLFile${tab}text${tab}Output file:
SBFile${tab}push button${tab}Select HTML output
BtnScan${tab}push button${tab}Scan
BtnGenerate${tab}push button${tab}Generate"
tree=$(drive accessible)
[ "$tree" = "$want_tree" ] || fail "the accessible tree reads: $tree"

# The pickers from the keyboard: F4 in the folder box, Alt+Down in the
# output box, the focus back in the box after.
wait_for BtnGenerate focus
xdotool key shift+Tab shift+Tab shift+Tab
wait_for EDir focus
xdotool key F4
drive wait "Browse for Folder" 30 >/dev/null || fail "F4 opened no folder browser"
shot 09-f4-folder-browser
xdotool key Escape
drive gone "Browse for Folder" 30 || fail "the folder browser stays"
wait_for EDir focus
# Tab selects the box's text: typing replaces it.
xdotool key Tab
wait_for EHTMLFile focus
xdotool type --delay 15 "$page"
wait_for "$page" text EHTMLFile
xdotool key alt+Down
drive wait "Save As" 30 >/dev/null || fail "Alt+Down opened no save dialog"
xdotool key Escape
drive gone "Save As" 30 || fail "the save dialog stays"
wait_for EHTMLFile focus

# The menu bar from the keyboard: Alt+F, then E exports the bookmarks to
# the name the dialog offers, beside the page; the file is what
# pindrel-cli.exe export writes.
xdotool key alt+f
drive popup 30 >/dev/null || fail "Alt+F opened no menu"
sleep 0.3
shot 10-file-menu
xdotool key e
drive wait "Save As" 30 >/dev/null || fail "no save dialog for the export"
sleep 0.5
shot 11-export-dialog
xdotool key Return
drive wait Information 30 >/dev/null || fail "no box after the export"
exported=$(drive box Information)
[ "${exported%%$'\n'*}" = "3 links exported to 'C:\pindrel-e2e\bookmarks.html'." ] ||
  fail "the export's box says '$exported'"
shot 12-exported
xdotool key Return
drive gone Information 30 || fail "the export's box stays"
run "$W/bin/pindrel-cli.exe" export "$fav" 'C:\pindrel-e2e\cli.html'
cmp "$work/bookmarks.html" "$work/cli.html" || fail "the export differs from pindrel-cli's"

# Alt+H, then A: the About box.
xdotool key alt+h
drive popup 30 >/dev/null || fail "Alt+H opened no menu"
xdotool key a
drive wait "About Pindrel" 30 >/dev/null || fail "no About box"
about=$(drive box "About Pindrel")
[[ "$about" == "Pindrel "[0-9]* ]] || fail "the About box says '$about'"
shot 13-about
xdotool key Return
drive gone "About Pindrel" 30 || fail "the About box stays"

# Alt+F4 closes the window, and with it the program.
xdotool key alt+F4
drive gone Quorvane 30 || fail "the window stays after Alt+F4"

# The window at scales 1, 1.5 and 2 (wine's LogPixels) on a screen of
# 1280 x 900: it fits the work area, frame and menu bar included; with its
# File menu closed and open.
scale_desktop=1280x900
set_dpi() {
  run wineserver -k >/dev/null 2>&1 || true
  if [ "$1" = 96 ]; then
    run wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
  else
    run wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f \
      >/dev/null 2>&1
  fi
  run wineserver -k >/dev/null 2>&1 || true
  run wineserver -p >/dev/null 2>&1 </dev/null
}
# The tests share this wine prefix: it goes back to 96 dpi at the end.
dpi_set=
restore_dpi() { [ -z "$dpi_set" ] || set_dpi 96; }
trap 'restore_dpi; cleanup' EXIT
for dpi in 96 144 192; do
  dpi_set=yes
  set_dpi "$dpi"
  run wine explorer /desktop=$desktop,$scale_desktop "$W/bin/pindrel.exe" \
    >>"$shots/pindrel.log" 2>&1 </dev/null &
  program=$!
  read -r left top width height < <(drive wait Quorvane 60) || fail "no window at $dpi dpi"
  read -r area_left area_top area_width area_height < <(drive workarea)
  if [ "$left" -lt "$area_left" ] || [ "$top" -lt "$area_top" ] ||
    [ $((left + width)) -gt $((area_left + area_width)) ] ||
    [ $((top + height)) -gt $((area_top + area_height)) ]; then
    fail "at $dpi dpi the window ($left $top $width $height) leaves the work area" \
      "($area_left $area_top $area_width $area_height)"
  fi
  echo "window_win32_e2e: $dpi dpi: window $width x $height in a work area of" \
    "$area_width x $area_height"
  wait_for EDir focus
  xdotool mousemove $((left + width / 2)) $((top + height / 2))
  shot "scale-$dpi-menu-closed"
  xdotool key alt+f
  drive popup 30 >/dev/null || fail "Alt+F opened no menu at $dpi dpi"
  sleep 0.3
  shot "scale-$dpi-menu-open"
  xdotool key Escape Escape
  xdotool key alt+F4
  drive gone Quorvane 30 || fail "the window stays after Alt+F4 at $dpi dpi"
  wait "$program" 2>/dev/null || true
done
restore_dpi
dpi_set=
echo "window_win32_e2e: passed in $((SECONDS - start)) s; screenshots in $shots"
