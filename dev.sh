#!/usr/bin/env bash
# Sets up, builds and runs Pindrel on Debian 12. Installs whatever packages
# are missing first; what needs root runs directly as root, through sudo
# otherwise.
#
#   ./dev.sh run       build, write the sample favorites page, say where it
#                      went, and open the window on the sample tree when
#                      there is a display
#   ./dev.sh test      build and run every test
#   ./dev.sh bench     build and run the benchmark on a 100,000-shortcut tree;
#                      where chromium and node are, also time the tree page's
#                      search in headless Chromium
#   ./dev.sh check-bench  the link check's benchmark: 5,000 links on 200
#                      loopback hosts, 50 ms a request, --jobs 32
#   ./dev.sh install [PREFIX]  build and install (default /usr/local); the
#                      files installed are listed in build/install_manifest.txt
#   ./dev.sh uninstall remove every file build/install_manifest.txt lists
#   ./dev.sh package   build the .deb in build-deb/ (its own build folder, with
#                      Debian's hardening flags), validate the desktop files,
#                      check the .deb with lintian
#   ./dev.sh sanitize  build with AddressSanitizer and UBSan, run every test
#   ./dev.sh fuzz [SECONDS]  build the fuzzers with clang, run each a while
#   ./dev.sh browsers  build pindrel-cli, prove its bookmarks export with real
#                      headless Firefox ESR and Chromium, and its tree page in
#                      headless Chromium (and tidy)
#   ./dev.sh screenshots  remake data/screenshots/ (both pages, both looks of
#                      the tree page) in headless Chromium
#   ./dev.sh windows   cross-build pindrel-cli.exe for 64-bit Windows with
#                      mingw-w64, and its MSI and zip, in build-win/
#   ./dev.sh windows-test   the same, then every test of that build under wine
#   ./dev.sh windows-e2e    the same build, then pindrel.exe driven as a person
#                      would, on an X server of its own; screenshots in
#                      build-win/screenshots
#   ./dev.sh windows-bench  the benchmark of the Windows build under wine, on a
#                      10,000-shortcut tree unless told otherwise
#   ./dev.sh deps [--all] [PACKAGE...]  install what is missing of the build's
#                      packages (--all: and of every tool above) and of these
#
# PINDREL_WERROR=1 in the environment makes every compiler warning an error.
set -euo pipefail
cd "$(dirname "$0")"

BUILD_DIR=${BUILD_DIR:-build}
PACKAGE_DIR=${PACKAGE_DIR:-build-deb}
# The window's accessibility test reads it through AT-SPI on an X server of
# its own: Xvfb, a session bus (dbus-daemon), at-spi2-core and pyatspi. The
# link check needs libcurl and libidn2 (for host names beyond ASCII); its test
# server python3 and openssl.
PACKAGES=(cmake g++ make libgtest-dev libgmock-dev qt6-base-dev fonts-liberation2
  xvfb dbus-daemon at-spi2-core python3-pyatspi libcurl4-openssl-dev libidn2-dev python3 openssl)
PACKAGE_TOOLS=(desktop-file-utils appstream dpkg-dev file lintian)
FUZZ_TOOLS=(clang libclang-rt-14-dev)
BROWSER_TOOLS=(firefox-esr chromium python3 util-linux tidy)
# The posix-thread mingw-w64 compilers, GoogleTest's sources, wine to run the
# tests (with its own fonts, "MS Sans Serif" among them), wixl for the
# installer, and for the window's tests an X server of their own (Xvfb),
# xdotool to type into it and ImageMagick's import for screenshots.
WINDOWS_TOOLS=(mingw-w64 googletest wine wine64 fonts-wine msitools wixl xvfb xdotool
  imagemagick python3)
WIN_BUILD_DIR=${WIN_BUILD_DIR:-build-win}

# Runs a command as root: directly when we are root, else through sudo.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "dev.sh: '$*' needs root: run ./dev.sh as root, or install sudo" >&2
    exit 1
  fi
}

# Installs the build's packages and the ones named, skipping those already
# installed; touches the package index only when something is missing.
install_missing() {
  local missing=() pkg
  for pkg in "${PACKAGES[@]}" "$@"; do
    # A package whose triggers are still pending is installed and usable.
    case "$(dpkg-query -W -f='${db:Status-Status}' "$pkg" 2>/dev/null)" in
      installed | triggers-pending | triggers-awaited) ;;
      *) missing+=("$pkg") ;;
    esac
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  # Waits for another apt or dpkg run to finish instead of failing at once.
  local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  local refreshed=yes
  as_root "${apt[@]}" update || refreshed=no
  if ! as_root "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; then
    if [ "$refreshed" = no ]; then
      echo "dev.sh: missing ${missing[*]}, and the package index could not be" \
        "refreshed (apt-get update failed): check the network and the apt" \
        "sources, or install these packages by hand" >&2
    else
      echo "dev.sh: cannot install ${missing[*]} (see apt-get's message above)" >&2
    fi
    exit 1
  fi
}

# puppeteer-core, at the version tests/tree_page/package-lock.json pins, for
# the tree page's tests in Chromium; Node.js and npm first if they are
# missing (a machine may have a Node.js of its own, with its npm inside).
tree_page_npm() {
  command -v npm >/dev/null || install_missing nodejs npm
  local dir=tests/tree_page
  if [ ! -e "$dir/node_modules/.package-lock.json" ] ||
      [ "$dir/package-lock.json" -nt "$dir/node_modules/.package-lock.json" ]; then
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
}

# Configures build folder $1 with the further cmake arguments given. Only
# errors and warnings are shown.
configure() {
  local dir=$1 werror=OFF
  shift
  [ "${PINDREL_WERROR:-0}" = 1 ] && werror=ON
  cmake -S . -B "$dir" -DCMAKE_COMPILE_WARNING_AS_ERROR="$werror" "$@" >/dev/null
}

# Builds the targets named (all when none) in the default build folder.
build() {
  install_missing
  configure "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD_DIR" -j"$(nproc)" "${targets[@]}"
}

# Checks a .deb with lintian, as an unprivileged user when we are root (it
# unpacks the package); fails on an error, shows errors and warnings.
lint_package() {
  local deb=$1
  if [ "$(id -u)" -ne 0 ]; then
    lintian --fail-on error "$deb"
    return
  fi
  local scratch status=0
  scratch=$(mktemp -d)
  chmod 755 "$scratch"
  cp "$deb" "$scratch/"
  runuser -u nobody -- lintian --fail-on error "$scratch/${deb##*/}" || status=$?
  rm -rf "$scratch"
  return "$status"
}

# Wine with the Windows build's own prefix and home (build-win/wine).
wine_run() { cmake/wine-run "$WIN_BUILD_DIR" "$@"; }

# The Windows build needs none of the Linux build's libraries.
windows_configure() {
  PACKAGES=(cmake make)
  install_missing "${WINDOWS_TOOLS[@]}"
  configure "$WIN_BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DCMAKE_BUILD_TYPE=Release
}

windows_build() {
  cmake --build "$WIN_BUILD_DIR" -j"$(nproc)"
  cmake --build "$WIN_BUILD_DIR" --target windows-packages
}

# A wine server that stays up for every test, stopped when the script ends.
# The prefix is set up (wineboot) in the background while the build runs.
wine_start() {
  mkdir -p "$WIN_BUILD_DIR/wine/prefix"
  wine_stop  # a server left by an interrupted run is not persistent
  wine_run wineserver -p >/dev/null 2>&1 </dev/null
  trap wine_stop EXIT
  wine_run wineboot -i >/dev/null 2>&1 </dev/null &
  WINEBOOT_PID=$!
}

# Wine's own services start with its first program and keep whatever they
# inherit: start them now, holding nothing of CTest's, or CTest waits for
# them for ever.
wine_ready() {
  wait "$WINEBOOT_PID" || true
  wine_run wine cmd /c exit >/dev/null 2>&1 </dev/null
}

wine_stop() { wine_run wineserver -k >/dev/null 2>&1 || true; }

# The link check's test server (tests/http/server.py) for the Windows tests,
# which cannot start a Linux program themselves: on three loopback
# addresses, named to them by PINDREL_TEST_HTTP_INFO, stopped when the
# script ends.
http_server_start() {
  local info="$PWD/$WIN_BUILD_DIR/http-server.info"
  rm -f "$info"
  python3 tests/http/server.py --info "$info" --hosts 3 --lifetime 3000 \
    </dev/null >"$WIN_BUILD_DIR/http-server.log" 2>&1 &
  HTTP_SERVER_PID=$!
  trap 'kill "$HTTP_SERVER_PID" 2>/dev/null || true; wine_stop' EXIT
  local tries=0
  until [ -s "$info" ]; do
    tries=$((tries + 1))
    if [ "$tries" -gt 150 ] || ! kill -0 "$HTTP_SERVER_PID" 2>/dev/null; then
      echo "dev.sh: the test server did not start (see $WIN_BUILD_DIR/http-server.log)" >&2
      exit 1
    fi
    sleep 0.1
  done
  export PINDREL_TEST_HTTP_INFO=$info
}

# Every sanitizer report fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

case "${1:-}" in
  run)
    build pindrel-cli pindrel pindrel_docs
    page="$PWD/$BUILD_DIR/favorites.htm"
    "$BUILD_DIR/cli/pindrel-cli" generate examples/favorites "$page"
    echo "Favorites page of examples/favorites written to $page"
    if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "Opening the window (Pindrel) on examples/favorites..."
      exec "$BUILD_DIR/ui/pindrel" "$PWD/examples/favorites"
    fi
    echo "The window needs a display (an X11 or Wayland session); there is none here."
    echo "Open the page in a browser instead, for example:"
    echo "  xdg-open $page"
    echo "or list the shortcuts in the terminal:"
    echo "  $BUILD_DIR/cli/pindrel-cli scan examples/favorites"
    ;;
  test)
    build
    (cd "$BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")
    ;;
  bench)
    build
    tree_page="$PWD/$BUILD_DIR/bench-tree-page.html"
    "$BUILD_DIR/bench/pindrel-bench" --tree-page "$tree_page" "${@:2}"
    if command -v chromium >/dev/null && command -v node >/dev/null; then
      tree_page_npm
      node tests/tree_page/search_timing.mjs "$tree_page"
    else
      echo "The search in the browser is not timed: chromium or node is missing" \
        "(./dev.sh deps chromium nodejs npm)"
    fi
    ;;
  check-bench)
    build pindrel-check-bench
    "$BUILD_DIR/bench/pindrel-check-bench" "${@:2}"
    ;;
  install)
    build pindrel-cli pindrel pindrel_docs
    as_root cmake --install "$BUILD_DIR" --prefix "${2:-/usr/local}"
    ;;
  uninstall)
    manifest=$BUILD_DIR/install_manifest.txt
    if [ ! -f "$manifest" ]; then
      echo "dev.sh: $manifest is missing: nothing was installed from $BUILD_DIR" >&2
      exit 1
    fi
    as_root xargs -d '\n' rm -f -- < "$manifest"
    # The one folder that is Pindrel's alone (its documents) goes too.
    sed -n 's|/copyright$||p' "$manifest" | while IFS= read -r dir; do
      if [ "${dir##*/}" = pindrel ] && [ -d "$dir" ]; then
        as_root rmdir --ignore-fail-on-non-empty "$dir"
      fi
    done
    echo "Removed the $(wc -l < "$manifest") files listed in $manifest"
    ;;
  package)
    install_missing "${PACKAGE_TOOLS[@]}"
    # Built apart from $BUILD_DIR, so that packaging (which installs under
    # /usr into a staging folder) leaves its install_manifest.txt alone.
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    configure "$PACKAGE_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
      -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
      -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)"
    cmake --build "$PACKAGE_DIR" -j"$(nproc)"
    desktop-file-validate data/pindrel.desktop data/pindrel-open.desktop
    appstreamcli validate --no-net --pedantic \
      "$PACKAGE_DIR/data/io.github.pindrel.Pindrel.metainfo.xml" >/dev/null
    rm -f "$PACKAGE_DIR"/pindrel_*.deb
    # cpack talks on both streams; its words matter only when it fails.
    if ! log=$(cd "$PACKAGE_DIR" && cpack -G DEB 2>&1); then
      echo "$log" >&2
      exit 1
    fi
    debs=("$PACKAGE_DIR"/pindrel_*.deb)
    lint_package "${debs[0]}"
    echo "$PWD/${debs[0]}"
    ;;
  sanitize)
    install_missing
    configure build-asan -DCMAKE_BUILD_TYPE=Debug -DPINDREL_SANITIZE=ON
    cmake --build build-asan -j"$(nproc)"
    (cd build-asan && ctest --output-on-failure -j"$(nproc)")
    ;;
  fuzz)
    install_missing "${FUZZ_TOOLS[@]}"
    CC=clang CXX=clang++ configure build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPINDREL_FUZZ=ON -DBUILD_TESTING=OFF -DPINDREL_BUILD_UI=OFF
    cmake --build build-fuzz -j"$(nproc)" --target shortcut_reader_fuzz page_line_fuzz \
      tree_page_fuzz web_url_fuzz
    seconds=${2:-60}
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir -p build-fuzz/artifacts
    for harness in shortcut_reader page_line tree_page web_url; do
      corpus=fuzz/corpus/shortcut
      [ "$harness" = page_line ] && corpus=fuzz/corpus/page
      [ "$harness" = tree_page ] && corpus=fuzz/corpus/tree
      [ "$harness" = web_url ] && corpus=fuzz/corpus/url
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
    install_missing "${BROWSER_TOOLS[@]}"
    tree_page_npm
    configure build-browsers -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DPINDREL_BUILD_UI=OFF -DPINDREL_BROWSER_TESTS=ON
    cmake --build build-browsers -j"$(nproc)" --target pindrel-cli
    (cd build-browsers && ctest --output-on-failure -L browsers)
    ;;
  screenshots)
    install_missing chromium
    tree_page_npm
    build pindrel-cli
    PINDREL_CLI="$BUILD_DIR/cli/pindrel-cli" node tests/tree_page/screenshots.mjs data/screenshots
    ;;
  windows)
    windows_configure
    windows_build
    ls "$PWD/$WIN_BUILD_DIR"/bin/pindrel-cli.exe "$PWD/$WIN_BUILD_DIR"/pindrel-*-win64.*
    ;;
  windows-test)
    # One X server of our own for the window's tests, and for wine's
    # desktop, which they share.
    [ -n "${WITH_XVFB_DISPLAY:-}" ] || exec cmake/with-xvfb "$0" "$@"
    windows_configure
    wine_start
    windows_build
    wine_ready
    http_server_start
    (cd "$WIN_BUILD_DIR" && ctest --output-on-failure -j"$(nproc)")
    ;;
  windows-e2e)
    windows_configure
    windows_build
    tests/window_win32_e2e.sh "$WIN_BUILD_DIR"
    ;;
  windows-bench)
    [ -n "${WITH_XVFB_DISPLAY:-}" ] || exec cmake/with-xvfb "$0" "$@"
    windows_configure
    wine_start
    windows_build
    wine_ready
    args=("${@:2}")
    [ ${#args[@]} -eq 0 ] && args=(--shortcuts 10000 --folders 330 --depth 6)
    wine_run "$WIN_BUILD_DIR/bin/pindrel-bench.exe" "${args[@]}"
    ;;
  deps)
    shift
    extra=()
    if [ "${1:-}" = --all ]; then
      shift
      extra=("${PACKAGE_TOOLS[@]}" "${FUZZ_TOOLS[@]}" "${BROWSER_TOOLS[@]}"
        "${WINDOWS_TOOLS[@]}")
    fi
    install_missing "${extra[@]}" "$@"
    ;;
  *)
    echo "usage: ./dev.sh run | test | bench [--shortcuts N --folders F --depth D --runs R]" \
      "| check-bench [--links N --hosts H --delay MS --jobs J --runs R]" \
      "| install [PREFIX] | uninstall | package | sanitize | fuzz [SECONDS] | browsers" \
      "| screenshots" \
      "| windows | windows-test | windows-e2e | windows-bench [--shortcuts N ...]" \
      "| deps [--all] [PACKAGE...]" >&2
    exit 2
    ;;
esac
