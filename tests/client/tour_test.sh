#!/usr/bin/env bash
# The guided tour that scripts/client.sh runs without a display, against a fresh sandbox bank:
# every step leaves its picture, the approval window among them, and the receivables list is
# printed with its rows.
set -euo pipefail
build=$1
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

log=$(env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME="$work/data" KX_BUILD_DIR="$build" KX_TOUR_DIR="$work/out" \
  bash "$source_dir/scripts/client.sh")
echo "$log"

fail() {
  echo "tour_test: $*" >&2
  exit 1
}
if grep -q "no picture" <<<"$log"; then fail "a step left no picture"; fi
shown=0
while IFS= read -r picture; do
  [ -s "$picture" ] || fail "$picture was announced but is missing"
  shown=$((shown + 1))
done < <(grep -o "$work/out/[^ ]*\.png$" <<<"$log")
[ "$shown" -gt 0 ] || fail "no step announced a picture"
grep -q "approval window of the approver.*client-tour-approval.png$" <<<"$log" || fail "the approval window has no step"
# The printed receivables: the caption line and at least one row, indented under the tour's text.
[ "$(grep -c $'^    EF[0-9]*\t' <<<"$log")" -gt 0 ] || fail "the receivables list printed no rows"
echo "tour_test: $shown pictures"
