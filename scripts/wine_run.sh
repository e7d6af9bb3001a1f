#!/usr/bin/env bash
# Starts one Windows program of the windows preset under wine64: ctest runs
# every test and every test listing through it (the preset's emulator).
#
#   usage: wine_run.sh WINE64 PROGRAM.exe [ARGUMENT...]
#
# Its streams pass through unchanged; its exit status is the program's. A run
# that fails without a byte of output gets one more line on standard error
# that says what is known: the exit status as wine gives it, or the signal
# that ended wine itself, and how long it ran. Wine's own errors are kept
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
  if ((status > 128)); then
    what="wine64 itself was ended by signal SIG$(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
  else
    # wine exits with the low byte of the Windows exit code: an access
    # violation (0xC0000005) ends as 5, a missing DLL (0xC0000135) as 53.
    what="wine64 ended with exit status $status (the low byte of the Windows exit code)"
  fi
  echo "wine_run.sh: $what after $seconds s without a byte of output, WINEDEBUG=$WINEDEBUG: $wine64 $*" >&2
fi
if ((status > 128)) && signal=$(kill -l $((status - 128)) 2>/dev/null); then
  # Ended by the same signal, so that ctest reports it as it would have.
  rm -rf "$seen"
  trap - EXIT "$signal"
  kill -s "$signal" $$
fi
exit "$status"
