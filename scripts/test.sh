#!/usr/bin/env bash
# Builds Duoscope with its tests and runs them. A preset of CMakePresets.json
# builds another flavour, e.g. the sanitizer build:
#   scripts/test.sh asan
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
preset="${1:-tests}"
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_TEST_PACKAGES
# Every preset but the plain tests builds the window in too.
[ "$preset" = tests ] || need_packages $DUOSCOPE_WINDOW_PACKAGES
configure "$preset"
build "$preset"
ctest --preset "$preset" -j "$(build_jobs)"
