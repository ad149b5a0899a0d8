#!/usr/bin/env bash
# Sets up, builds and runs Pindrel on Debian 12. Installs whatever packages
# are missing first (as root, or through sudo).
#
#   ./dev.sh run     build, write the sample favorites page, say where it went,
#                    and open the window when there is a display
#   ./dev.sh test    build and run every test
#   ./dev.sh bench   build and run the benchmark on a 100,000-shortcut tree
#   ./dev.sh package   build, validate the desktop files, make the .deb
#   ./dev.sh sanitize  build with AddressSanitizer and UBSan, run every test
#   ./dev.sh fuzz [SECONDS]  build the fuzzers with clang, run each a while
#   ./dev.sh browsers  build pindrel-cli, prove its bookmarks export with real
#                    headless Firefox ESR and Chromium
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGES=(cmake g++ make libgtest-dev libgmock-dev qt6-base-dev fonts-liberation2)

install_missing() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}" "$@"; do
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

# Every sanitizer report fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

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
  package)
    install_missing desktop-file-utils appstream dpkg-dev file
    build
    desktop-file-validate data/pindrel.desktop
    appstreamcli validate --no-net data/io.github.pindrel.Pindrel.metainfo.xml
    rm -f "$BUILD_DIR"/pindrel_*.deb
    (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
    ls "$PWD/$BUILD_DIR"/pindrel_*.deb
    ;;
  sanitize)
    install_missing
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DPINDREL_SANITIZE=ON >/dev/null
    cmake --build build-asan -j"$(nproc)"
    (cd build-asan && ctest --output-on-failure -j"$(nproc)")
    ;;
  fuzz)
    install_missing clang libclang-rt-14-dev
    CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPINDREL_FUZZ=ON -DBUILD_TESTING=OFF -DPINDREL_BUILD_UI=OFF >/dev/null
    cmake --build build-fuzz -j"$(nproc)" --target shortcut_reader_fuzz page_line_fuzz
    seconds=${2:-60}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p build-fuzz/artifacts
    for harness in shortcut_reader page_line; do
      corpus=fuzz/corpus/shortcut
      [ "$harness" = page_line ] && corpus=fuzz/corpus/page
      mkdir -p "$work/$harness"
      rm -f build-fuzz/artifacts/"$harness"-*
      echo "== $harness, ${seconds}s"
      status=0
      build-fuzz/fuzz/${harness}_fuzz -max_total_time="$seconds" -print_final_stats=1 \
        -artifact_prefix="build-fuzz/artifacts/$harness-" "$work/$harness" "$corpus" \
        > "$work/$harness.log" 2>&1 || status=$?
      grep -E '^(stat::|Done|==|SUMMARY|INFO: Running)' "$work/$harness.log" || true
      # A finding leaves its input behind as a crash-*, leak-* or oom-* file.
      if [ "$status" -ne 0 ] || ls build-fuzz/artifacts/"$harness"-* >/dev/null 2>&1; then
        tail -n 40 "$work/$harness.log" >&2
        for found in build-fuzz/artifacts/"$harness"-*; do
          [ -e "$found" ] || continue
          echo "failing input $found:" >&2
          od -A d -t x1z "$found" | head -n 40 >&2
        done
        exit 1
      fi
    done
    ;;
  browsers)
    install_missing firefox-esr chromium python3 util-linux
    cmake -S . -B build-browsers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPINDREL_BUILD_UI=OFF -DPINDREL_BROWSER_TESTS=ON >/dev/null
    cmake --build build-browsers -j"$(nproc)" --target pindrel-cli
    (cd build-browsers && ctest --output-on-failure -L browsers)
    ;;
  *)
    echo "usage: ./dev.sh run | test | bench [--shortcuts N --folders F --depth D --runs R] | package | sanitize | fuzz [SECONDS] | browsers" >&2
    exit 2
    ;;
esac
