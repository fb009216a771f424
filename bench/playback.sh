#!/usr/bin/env bash
# Playback benchmarks on the real app under the project's services: CPU during
# the music phase against ffmpeg, the cadence of position updates, and dropouts
# in the output while the window is resized or the CPU is busy.
# Usage: bench/playback.sh [cpu|cadence|dropouts] [--window S] [--runs N] [--disturb S] [--render-timing]
#        (default: all; exits 1 when a goal is missed; see bench/README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps test
# Two jobs at most: the machine is shared.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target vestrana

source scripts/test-env
trap test_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
test_env_start

VESTRANA_BIN=$PWD/build/src/vestrana VESTRANA_SOURCE_DIR=$PWD /usr/bin/python3 bench/measure_playback.py "$@"
