#!/usr/bin/env bash
# Starts the program on a virtual X display with the UI driver loaded and checks
# what it saw: the window came up, a device was selected, the program ended
# through File > Exit with status 0.
# Usage: run_under_xvfb.sh <plug-in folder holding generic/> <working folder> <command...>
# The command starts the program; "-plugin qrnuidriver" is added to it.
# QRN_XVFB_TIMEOUT (seconds, default 120) bounds the whole run.
set -uo pipefail
plugins=$1
workdir=$2
shift 2
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (scripts/deps.sh installs xvfb)"
  exit 1
fi
out=$(mktemp)
trap 'rm -f "$out"' EXIT
cd "$workdir" || exit 1
status=0
QT_QPA_PLATFORM=xcb QT_PLUGIN_PATH="$plugins" QRN_DRIVER_SHOT="${QRN_DRIVER_SHOT:-}" \
  timeout "${QRN_XVFB_TIMEOUT:-120}" xvfb-run -a -s "-screen 0 1280x1024x24" "$@" -plugin qrnuidriver \
  >"$out" 2>&1 || status=$?
cat "$out"
fail=0
for line in "^driver: window up" "^driver: device selected: 27C256" "^driver: File > Exit" "^Finish\.$"; do
  if ! grep -q "$line" "$out"; then
    echo "missing: $line"
    fail=1
  fi
done
if grep -q "^driver: FAILED" "$out"; then
  fail=1
fi
if [ "$status" -ne 0 ]; then
  echo "exit status $status"
  fail=1
fi
exit $fail
