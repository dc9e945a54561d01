#!/usr/bin/env bash
# Installs what is missing, builds, and starts the viewer (on the built-in demo card unless
# --card DIR is given).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
exec build/blackbox-viewer "$@"
