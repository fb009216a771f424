#!/usr/bin/env bash
# Start-up benchmark: vestrana against a bare Qt Quick window built the same way.
# Measures the time from exec to the first rendered frame and the peak memory,
# each the median of several runs under Xvfb, and prints the ratios.
# Usage: bench/startup.sh [runs]   (default 9; exits 1 when a ratio exceeds 1.5)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps test
scripts/build vestrana bench_bare_window

source scripts/test-env
trap test_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TEST_ENV_A11Y=0 test_env_start
# As on a desktop without a screen reader: the accessibility bridge stays off.
unset QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON

/usr/bin/python3 bench/measure_startup.py --runs "${1:-9}" build/src/vestrana build/bench/bench_bare_window
