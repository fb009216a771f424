#!/usr/bin/env bash
# The resident reminder while it waits: resident memory and wake-ups (the
# voluntary and involuntary context switches of all its threads) over a
# quiet minute, beside `sleep infinity` as the floor.
# Usage: bench/reminder.sh [seconds]   (default 60; exits 1 when a goal is missed)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps test
scripts/build vestrana

source scripts/test-env
trap test_env_stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
TEST_ENV_A11Y=0 test_env_start

seconds=${1:-60}
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
    test_env_stop
}
trap cleanup EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data
mkdir -p "$HOME" "$XDG_CONFIG_HOME/vestrana" "$XDG_DATA_HOME"
# On, every day, at a time hours away from now: it only waits.
hour=$(( ($(date +%-H) + 12) % 24 ))
printf '{"reminder_enabled":true,"reminder_hour":%d,"reminder_minute":0}\n' "$hour" \
    > "$XDG_CONFIG_HOME/vestrana/preferences.json"

switches() {
    local total=0 n
    for f in /proc/"$1"/task/*/status; do
        n=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ {s += $2} END {print s}' "$f")
        total=$((total + n))
    done
    echo "$total"
}
rss_kib() { awk '/^VmRSS/ {print $2}' /proc/"$1"/status; }
threads() { ls /proc/"$1"/task | wc -l; }

build/src/vestrana --reminder 2>"$work/reminder.log" &
pids+=($!)
reminder=$!
sleep infinity &
pids+=($!)
floor=$!
# Settled: the bus name claimed, the files read, the timer armed.
sleep 3

r0=$(switches "$reminder"); f0=$(switches "$floor")
sleep "$seconds"
r1=$(switches "$reminder"); f1=$(switches "$floor")

printf '%-18s %10s %8s %22s\n' "process" "RSS (KiB)" "threads" "wake-ups in ${seconds} s"
printf '%-18s %10s %8s %22s\n' "vestrana --reminder" "$(rss_kib "$reminder")" "$(threads "$reminder")" "$((r1 - r0))"
printf '%-18s %10s %8s %22s\n' "sleep infinity" "$(rss_kib "$floor")" "$(threads "$floor")" "$((f1 - f0))"

status=0
if [ "$(rss_kib "$reminder")" -gt $((15 * 1024)) ]; then
    echo "goal missed: more than 15 MiB resident"; status=1
fi
if [ $((r1 - r0)) -gt 0 ]; then
    echo "goal missed: woke up while waiting"; status=1
fi
grep -q "Next reminder at" "$work/reminder.log" || { echo "the reminder did not plan:"; cat "$work/reminder.log"; status=1; }
exit $status
