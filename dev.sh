#!/usr/bin/env bash
# Sets up, builds and runs Pindrel on Debian 12. Installs whatever packages
# are missing first (as root, or through sudo).
#
#   ./dev.sh run     build, write the sample favorites page, say where it went,
#                    and open the window when there is a display
#   ./dev.sh test    build and run every test
#   ./dev.sh bench   build and run the benchmark on a 100,000-shortcut tree
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(cmake g++ make libgtest-dev libgmock-dev qt6-base-dev fonts-liberation2)

install_missing() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
}

build() {
  install_missing
  cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$BUILD_DIR" -j"$(nproc)"
}

case "${1:-}" in
  run)
    build
    page="$PWD/$BUILD_DIR/favorites.htm"
    "$BUILD_DIR/cli/pindrel-cli" generate examples/favorites "$page"
    echo "Favorites page of examples/favorites written to $page"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "Opening the window (Pindrel)..."
      exec "$BUILD_DIR/ui/pindrel"
    fi
    ;;
  test)
    build
    (cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")
    ;;
  bench)
    build
    "$BUILD_DIR/bench/pindrel-bench" "${@:2}"
    ;;
  *)
    echo "usage: ./dev.sh run | test | bench [--shortcuts N --folders F --depth D --runs R]" >&2
    exit 2
    ;;
esac
