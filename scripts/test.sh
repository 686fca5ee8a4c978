#!/usr/bin/env bash
# Builds Duoscope with its tests and runs them. A preset of CMakePresets.json
# builds another flavour, e.g. the sanitizer build:
#   scripts/test.sh asan
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
need_packages $DUOSCOPE_BUILD_PACKAGES $DUOSCOPE_TEST_PACKAGES
preset="${1:-tests}"
configure "$preset"
build "$preset"
cd "$(preset_dir "$preset")"
ctest --output-on-failure -j "$(build_jobs)"
