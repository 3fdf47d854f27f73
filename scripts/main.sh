#!/usr/bin/env bash
# Builds the project and runs the main job on the simulated programmer. The
# set-up's output goes to stderr, so that stdout is the job's alone (with
# --json one JSON object).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh >&2
scripts/build.sh build >&2
exec build/tools/nandprog run "$@"
