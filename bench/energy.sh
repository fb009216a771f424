#!/usr/bin/env bash
# Energy benchmark of the music phase: wake-ups per thread, CPU and frames per
# second with the window shown, hidden, and paused while hidden, side by side
# with ffmpeg playing the same file in the same windows.
# Usage: bench/energy.sh [--rounds N] [--window S] [--platform wayland] [--keep-logs]
#        (default 5 rounds of 20 s windows on Xvfb; --platform wayland: a
#        headless compositor 360x720 whose idle blanking stops the frame
#        callbacks; exits 1 when a goal is missed; see bench/README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps test
scripts/build vestrana

source scripts/test-env
trap test_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TEST_ENV_A11Y=0 test_env_start
# As on a phone without a screen reader: the accessibility bridge stays off.
unset QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON

VESTRANA_BIN=$PWD/build/src/vestrana VESTRANA_SOURCE_DIR=$PWD /usr/bin/python3 bench/measure_energy.py "$@"
