#!/usr/bin/env bash
# Starts the Nelvar client from build/main (scripts/run.sh has built it). On a machine without a
# display it runs a short guided tour offscreen instead and leaves its pictures in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${KX_BUILD_DIR:-build/main}
case $BUILD in /*) ;; *) BUILD=$PWD/$BUILD ;; esac
CLIENT=$BUILD/bin/nelvar-client
export NELVAR_COMMON_APPDATA=${NELVAR_COMMON_APPDATA:-$PWD/$BUILD/share}

if [ ! -x "$CLIENT" ]; then
  echo "client.sh: $CLIENT is not built; run scripts/run.sh" >&2
  exit 1
fi

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$CLIENT" "$@"
fi

# No display: the guided tour. The demo operator's password is the sandbox bank's seed password.
export QT_QPA_PLATFORM=offscreen
USER_NAME=${NELVAR_DEMO_USER:-operator}
PASSWORD=${NELVAR_DEMO_PASSWORD:-demo}
OUT=${KX_TOUR_DIR:-out}
mkdir -p "$OUT"

step() {
  local title=$1 file=$2
  shift 2
  rm -f "$OUT/$file"
  ("$CLIENT" "$@" --screenshot "$OUT/$file"; exit $?) >/dev/null 2>"$OUT/${file%.png}.log" || true
  if [ -s "$OUT/$file" ]; then
    echo "  $title: $OUT/$file"
  else
    echo "  $title: no picture (see $OUT/${file%.png}.log)"
  fi
}

echo "No display found: a short guided tour of the Nelvar client, offscreen."
step "log-in dialog" client-tour-login.png "$@"
step "main window of '$USER_NAME' with the application menu" client-tour-main.png \
  --user "$USER_NAME" --password "$PASSWORD" --popup-menu 1 "$@"
step "main window of the approver, with the business awaiting a decision" client-tour-approver.png \
  --user approver --password "$PASSWORD" --set "sidePanel=待审批" "$@"
step "approval window of the approver, the business awaiting a decision listed" client-tour-approval.png \
  --user approver --password "$PASSWORD" --open 8 --click btnQry --set lvLimit=0 --set "edApproveDesc=同意" "$@"
step "limit application, filled in" client-tour-application.png \
  --user "$USER_NAME" --password "$PASSWORD" --open 1 --set cbxBUSMOD=EXP01 --set edYURREF=TOUR-0001 \
  --set "edBUSDCT=LED LAMPS" --set edPTENOR=90 "$@"
step "limit approval notice NT2026000101" client-tour-notice.png \
  --user "$USER_NAME" --password "$PASSWORD" --open 24 --param '[data]\r\nTRXNBR=NT2026000101 ;INTTY1=E01 ;\r\n' "$@"
# The steps fill the conditions as a user would; a range of 90 days reaches the seed's business.
SINCE=$(date -d '-90 days' +%F)
step "buyer-seller associated limit query" client-tour-associated-limits.png \
  --user "$USER_NAME" --password "$PASSWORD" --open 10 --click btnQry "$@"
step "financing information query since $SINCE" client-tour-financing.png \
  --user "$USER_NAME" --password "$PASSWORD" --open 19 --set "dtSTADAT=$SINCE" --click btnQry "$@"
step "receivables detail query since $SINCE" client-tour-receivables.png \
  --user "$USER_NAME" --password "$PASSWORD" --open 15 --set "dtSTADAT=$SINCE" --click btnQry "$@"
echo "  the receivables as the bank answered them (--print-list):"
"$CLIENT" --user "$USER_NAME" --password "$PASSWORD" --open 15 --set "dtSTADAT=$SINCE" --click btnQry \
  --print-list lvResult "$@" 2>/dev/null | head -n 6 | sed 's/^/    /' || true
echo "The pictures are in $(cd "$OUT" && pwd)/"
