#!/usr/bin/env bash
# Builds the project and runs the main job on the simulated programmer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh build
exec build/tools/nandprog run "$@"
