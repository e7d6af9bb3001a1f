#!/usr/bin/env bash
# cmake --install --strip, as the README says, puts the programs without
# debug information, their manual pages, and the README with the pages as
# text under a fresh prefix; and the installed program runs: with no
# arguments it prints its usage lines and exits with status 1.
#   usage: check_install.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

"$cmake" --install "$build" --prefix "$prefix" --strip >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for program in varnex varnex-tool; do
  [ -x "$prefix/bin/$program" ] || fail "bin/$program is not installed"
  [ -f "$prefix/share/man/man1/$program.1" ] || fail "share/man/man1/$program.1 is not installed"
  if command -v readelf >/dev/null && readelf -S "$prefix/bin/$program" | grep -q '\.debug_'; then
    fail "bin/$program is installed with its debug information"
  fi
  # The texts are rendered by groff, where the build found it.
  if command -v groff >/dev/null; then
    text=$prefix/share/doc/varnex/$program.txt
    [ -s "$text" ] || fail "share/doc/varnex/$program.txt is not installed"
    grep -q "^SEE ALSO" "$text" || fail "share/doc/varnex/$program.txt is not the rendered page"
  fi
done
cmp -s "$prefix/share/doc/varnex/README.md" "$source/README.md" || fail "share/doc/varnex/README.md is not the README"
"$prefix/bin/varnex-tool" --version | grep -q "^varnex-tool 3.0$" || fail "the installed varnex-tool does not run"
cmp -s "$prefix/share/man/man1/varnex.1" "$source/docs/varnex.1" || fail "the installed manual page differs from docs/varnex.1"

status=0
LC_ALL=C "$prefix/bin/varnex" </dev/null >"$prefix/out" 2>"$prefix/err" || status=$?
[ "$status" -eq 1 ] || fail "usage exits with $status, not 1"
[ ! -s "$prefix/err" ] || fail "usage wrote to standard error: $(cat "$prefix/err")"
# The banner is Shift-JIS; compare it as UTF-8.
printf '%s\n' \
  "varnex - Velmoor .xGK ファイルコンバータ Version 3.0" \
  "usage: varnex ctrl-file(.xGK) conv-file(.xGK) [output-path]" \
  "       varnex conv-file(.DAT) [output-path]" >"$prefix/expected"
iconv -f CP932 -t UTF-8 "$prefix/out" >"$prefix/out.utf8" || fail "usage is not Shift-JIS"
cmp -s "$prefix/out.utf8" "$prefix/expected" || fail "usage lines differ: $(cat "$prefix/out.utf8")"
# In a UTF-8 locale the same lines come as UTF-8 text.
LC_ALL=C.UTF-8 "$prefix/bin/varnex" </dev/null >"$prefix/out" 2>"$prefix/err" || true
cmp -s "$prefix/out" "$prefix/expected" || fail "UTF-8 usage lines differ: $(cat "$prefix/out")"
echo "installed and runs: bin/, share/man/man1/, share/doc/varnex/"
