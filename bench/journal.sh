#!/usr/bin/env bash
# Practice journal benchmarks: bytes per logged session; opening the journal
# screen over 10,000 sessions against opening the formula screen; start-up of
# the app with that journal against the bare Qt Quick window.
# Usage: bench/journal.sh [runs]   (default 15; exits 1 when a goal is missed)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps test
scripts/build vestrana bench_bare_window journal_bench

source scripts/test-env
trap test_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TEST_ENV_A11Y=0 test_env_start
unset QT_ACCESSIBILITY QT_LINUX_ACCESSIBILITY_ALWAYS_ON

work=$(mktemp -d)
trap 'rm -rf "$work"; test_env_stop' EXIT
status=0
build/bench/journal_bench seed "$work/journal.sqlite" 10000
echo "== bytes per session"
build/bench/journal_bench size
echo "== opening the journal screen (10,000 sessions) against the formula screen"
QT_QPA_PLATFORM=xcb build/bench/journal_bench screen "$work/journal.sqlite" "${1:-15}" || status=1
echo "== start-up with 10,000 sessions in the journal, against the bare window"
/usr/bin/python3 bench/measure_startup.py --runs "${1:-15}" --goal 1.3 --journal "$work/journal.sqlite" \
    build/src/vestrana build/bench/bench_bare_window || status=1
# What the journal itself adds: the same program with an empty data folder.
echo "== start-up with 10,000 sessions, against the app with no journal (goal 1.1x)"
printf '#!/bin/sh\nXDG_DATA_HOME="%s" exec "%s"\n' "$work/empty-data" "$PWD/build/src/vestrana" > "$work/vestrana-no-journal"
chmod +x "$work/vestrana-no-journal"
/usr/bin/python3 bench/measure_startup.py --runs "${1:-15}" --goal 1.1 --journal "$work/journal.sqlite" \
    build/src/vestrana "$work/vestrana-no-journal" || status=1
exit $status
