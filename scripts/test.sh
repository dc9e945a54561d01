#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
export QT_QPA_PLATFORM=offscreen BLACKBOX_AUDIO=${BLACKBOX_AUDIO:-null}
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure -j "$(nproc)"
