#!/usr/bin/env bash
# The manual page renders without a single warning, in a UTF-8 locale and in
# the C locale, through groff and, where man-db is installed, through man,
# and in its Windows variant (the register windows) too; it reads in the C
# locale, where it cannot show Japanese (no text is lost to an empty quote);
# and its SEE ALSO names every other page beside it. Exits 77 (skipped)
# without groff.
#   usage: check_manual.sh PAGE
set -euo pipefail
page=$1

if ! command -v groff >/dev/null; then
  echo "groff is not installed: skipped"
  exit 77
fi
fail() {
  echo "FAIL: $page: $*" >&2
  exit 1
}

# The page is UTF-8 (its Japanese message texts): -K tells groff so.
for device in utf8 ascii; do
  for windows in 0 1; do
    warnings=$(groff -K utf8 -man -T"$device" -ww -z -rwindows=$windows "$page" 2>&1)
    [ -z "$warnings" ] || fail "groff -T$device -rwindows=$windows warns:"$'\n'"$warnings"
  done
done

if command -v man >/dev/null; then
  for locale in C.UTF-8 C; do
    warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man warns in the locale $locale:"$'\n'"$warnings"
  done
fi

# In ASCII a Japanese text would come out as nothing: an empty quote.
ascii=$(groff -K utf8 -man -Tascii -P-cbou "$page" 2>/dev/null)
if empty=$(grep -nE '""|``'"''" <<<"$ascii"); then
  fail "text lost in ASCII (an empty quote):"$'\n'"$empty"
fi

see_also=$(sed -n '/^SEE ALSO/,/^[A-Z]/p' <<<"$ascii")
for other in "$(dirname "$page")"/*.1; do
  [ "$other" -ef "$page" ] && continue
  name=$(basename "$other" .1)
  grep -q "$name(1)" <<<"$see_also" || fail "SEE ALSO does not name $name(1)"
done
echo "renders cleanly: $page"
