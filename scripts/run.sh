#!/usr/bin/env bash
# Builds Duoscope and starts it in a window on the sample pictures. A
# screenshot (PrtSc) lands in samples/, where git ignores it.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_WINDOW_PACKAGES $DUOSCOPE_TEST_PACKAGES
configure run
build run duoscope
cd samples
exec ../build/duoscope
