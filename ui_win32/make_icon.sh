#!/bin/sh
# Makes pindrel.ico, the program's icon on Windows, from the PNG icons that
# the Linux build ships (data/icons), one image per size: 16 to 128 pixels
# as 32-bit bitmaps, 256 as PNG, as Windows keeps them. Needs ImageMagick's
# convert. Run it again after changing an icon:
#
#   ui_win32/make_icon.sh     # writes ui_win32/pindrel.ico
set -eu
here=$(cd "$(dirname "$0")" && pwd)
icons="$here/../data/icons"
convert \
  "$icons/pindrel-16.png" "$icons/pindrel-32.png" "$icons/pindrel-48.png" \
  "$icons/pindrel-64.png" "$icons/pindrel-128.png" "$icons/pindrel-256.png" \
  "$here/pindrel.ico"
