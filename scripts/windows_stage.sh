#!/usr/bin/env bash
# The Windows stage: cross-builds the windows preset with mingw-w64 and runs
# its tests under wine64. Missing Debian packages are installed as for the
# other stages (scripts/install_packages.sh); where they cannot be, one line
# says that the stage is skipped, and the script exits 0.
#
#   usage: windows_stage.sh [CTEST-ARGUMENT...]
#          windows_stage.sh --starts N
#   --starts N              instead of the tests, start varnex.exe --version
#                           N times, as many at once as there are processors,
#                           and count the starts that fail: wine's own
#                           start-up, which every test process goes through
#   VARNEX_WINDOWS_TARGETS  the targets to build (default: all)
#   WINE64                  the wine64 to run the tests with
#                           (default: /usr/lib/wine/wine64, Debian's place)
#
# Wine starts its services (services.exe, explorer.exe, winedevice.exe ...)
# with the first program run in a prefix, and they inherit that program's
# standard streams. ctest reads a test's output until every writer has closed
# it, so a test that started them would hold ctest for as long as they live.
# The stage therefore keeps one wine server up for the whole run
# (wineserver -p), starts the services once with their streams on /dev/null,
# runs ctest, and stops the server at the end (wineserver -k). The prefix is
# a scratch directory, removed at the end. Each test program starts through
# scripts/wine_run.sh, which says what is known of a run that fails without
# a byte of output.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS

starts=0
if [[ ${1:-} == --starts ]]; then
  if (($# != 2)) || ! [[ $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: windows_stage.sh --starts N" >&2
    exit 2
  fi
  starts=$2
fi

skip() {
  echo "windows stage: SKIPPED, $*"
  exit 0
}

arch=$(dpkg --print-architecture 2>/dev/null || uname -m)
case $arch in
  amd64 | x86_64) ;;
  *) skip "wine64 runs x86_64 Windows programs only on an x86_64 host (this one: $arch)" ;;
esac

# wine64-preloader: without it wine64 reserves the Windows address ranges
# only after the C library has placed its heap, which the kernel puts
# anywhere in the gigabyte above the loader; about one start in 6,000 then
# finds its heap on the page of the shared user data (0x7ffe0000) and ends at
# once with status 1 ("failed to map the shared user data: c0000018"). The
# preloader reserves them before anything else is mapped.
packages=(cmake ninja-build g++-mingw-w64-x86-64-posix googletest groff-base wine64 wine64-preloader)
if ! scripts/install_packages.sh "${packages[@]}"; then
  skip "its packages cannot be installed here (${packages[*]})"
fi

wine64=${WINE64:-/usr/lib/wine/wine64}

jobs=$(nproc)
echo "== windows"
# Every test program starts through wine_run.sh, also in a build directory
# configured before it was the preset's emulator.
cmake --preset windows -DCMAKE_CROSSCOMPILING_EMULATOR="$PWD/scripts/wine_run.sh;$wine64"
targets=()
for t in ${VARNEX_WINDOWS_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build --preset windows -j "$jobs" "${targets[@]}"

export WINESERVER=${WINESERVER:-$(dirname "$wine64")/wineserver}
if [[ ! -e $(dirname "$wine64")/wine64-preloader ]]; then
  echo "windows stage: warning: no wine64-preloader beside $wine64; about one start" \
    "in several thousand will fail with \"failed to map the shared user data\"" >&2
fi
scratch=$(mktemp -d "${TMPDIR:-/tmp}/varnex-wine.XXXXXX")
export WINEPREFIX=$scratch/prefix
# Wine's errors only: a passing run prints none, and a process that wine
# cannot start says why (wine_run.sh adds what is known when it says nothing).
export WINEDEBUG=-all,err+all
# No menu entries or file associations in the home directory, no search for
# the .NET and HTML runtimes (the tests need neither), no window.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
unset DISPLAY WAYLAND_DISPLAY

server_up=0
stop_server() {
  if ((server_up)); then
    "$WINESERVER" -k >/dev/null 2>&1 || true
    # Debian's wine keeps the server's socket in a directory of its own below
    # /tmp, named in the prefix; a killed server leaves it behind.
    local dir
    dir=$(cat "$WINEPREFIX/wineserver" 2>/dev/null || true)
    case $dir in
      wine-??????) rm -rf "/tmp/$dir" "${TMPDIR:-/tmp}/$dir" ;;
    esac
  fi
  rm -rf "$scratch"
}
trap stop_server EXIT

# The server needs the prefix directory to exist; wineboot then fills it.
# (Not through wine_run.sh: the services it starts would hold its copies of
# the streams open.)
mkdir "$WINEPREFIX"
if ! "$WINESERVER" -p >"$scratch/wineserver.log" 2>&1; then
  cat "$scratch/wineserver.log" >&2
  echo "windows stage: the wine server does not start" >&2
  exit 1
fi
server_up=1
if ! "$wine64" wineboot --init </dev/null >"$scratch/wineboot.log" 2>&1; then
  cat "$scratch/wineboot.log" >&2
  echo "windows stage: wine cannot set up its prefix" >&2
  exit 1
fi

if ((starts)); then
  # One line for each start that failed, with what it printed.
  start_once() {
    local n=$1 said
    shift
    if ! said=$("$@" --version 2>&1 >/dev/null </dev/null) || [[ -n $said ]]; then
      printf 'start %s failed: %s\n' "$n" "${said//$'\n'/ | }"
    fi
  }
  export -f start_once
  failures=0
  shopt -s lastpipe
  seq "$starts" | xargs -P "$jobs" -I{} bash -c 'start_once "$@"' _ {} \
    scripts/wine_run.sh "$wine64" build/windows/varnex.exe | while IFS= read -r failed; do
    echo "$failed"
    failures=$((failures + 1))
  done
  echo "windows stage: $failures of $starts starts failed, done in $((SECONDS - start)) s"
  exit $((failures > 0))
fi

ctest --preset windows -j "$jobs" "$@"
echo "windows stage: done in $((SECONDS - start)) s"
