#!/usr/bin/env bash
# Starts one Windows program of the windows preset under wine64: ctest runs
# every test and every test listing through it (the preset's emulator).
#
#   usage: wine_run.sh WINE64 PROGRAM.exe [ARGUMENT...]
#
# Its streams pass through unchanged; its exit status is the program's. A run
# that fails without a byte of output gets one more line on standard error
# that says what is known: the exit status as wine gives it (or the signal
# that ended wine itself), and how long it ran. Wine's own errors are kept
# (WINEDEBUG=-all,err+all unless WINEDEBUG is set): a passing run prints
# none of them, and a process that wine cannot start names its reason.
set -uo pipefail

if (($# < 2)); then
  echo "usage: wine_run.sh WINE64 PROGRAM.exe [ARGUMENT...]" >&2
  exit 2
fi
wine64=$1
shift
export WINEDEBUG=${WINEDEBUG--all,err+all}

seen=$(mktemp -d "${TMPDIR:-/tmp}/varnex-wine-run.XXXXXX") || exit 1
trap 'rm -rf "$seen"' EXIT

# Copies of both streams, kept only to tell whether a byte came.
exec {out}> >(tee "$seen/out")
out_copier=$!
exec {err}> >(tee "$seen/err" >&2)
err_copier=$!

began=$EPOCHREALTIME
"$wine64" "$@" >&"$out" 2>&"$err"
status=$?
ended=$EPOCHREALTIME
exec {out}>&- {err}>&-
wait "$out_copier" "$err_copier"

if ((status != 0)) && [[ ! -s $seen/out && ! -s $seen/err ]]; then
  seconds=$(awk -v a="$began" -v b="$ended" 'BEGIN { printf "%.3f", b - a }')
  # wine exits with the low byte of the Windows exit code: an access
  # violation (0xC0000005) ends as 5, a missing DLL (0xC0000135) as 53. The
  # shell gives a signal that ended wine64 itself as 128 plus its number,
  # which a Windows code can end as too (0xC0000094, a division by zero, is
  # 148): both readings are given.
  what="exit status $status (the low byte of the Windows exit code"
  if ((status > 128)) && signal=$(kill -l $((status - 128)) 2>/dev/null); then
    what+=", or signal SIG$signal ended wine64 itself"
  fi
  echo "wine_run.sh: wine64 ended with $what) after $seconds s without a byte of output," \
    "WINEDEBUG=$WINEDEBUG: $wine64 $*" >&2
fi
exit "$status"
