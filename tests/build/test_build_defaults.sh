#!/usr/bin/env bash
# A plain configure, as the README's install command does it, builds what a
# user installs: an optimised program, with no tests and no benchmarks.
# Usage: test_build_defaults.sh <source dir>
set -euo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# CMake reads a default build type from the environment too; a user has none.
env -u CMAKE_BUILD_TYPE cmake -S "$source_dir" -B "$scratch" -G Ninja >/dev/null
cache="$scratch/CMakeCache.txt"
for setting in CMAKE_BUILD_TYPE:STRING=Release BUILD_TESTING:BOOL=OFF VESTRANA_BENCH:BOOL=OFF; do
    grep -qx "$setting" "$cache" || { echo "expected $setting, got: $(grep "^${setting%%:*}:" "$cache")"; exit 1; }
done

targets=$(ninja -C "$scratch" -t targets all | cut -d: -f1)
grep -qx vestrana <<<"$targets" || { echo "the program is not built"; exit 1; }
if extra=$(grep -E '(^|/)(tst_[^/.]*|[^/]*_bench|bench_[^/.]*|vestrana_test_support)$' <<<"$targets"); then
    echo "a plain configure builds tests or benchmarks:"; echo "$extra"; exit 1
fi
if [ -f "$scratch/CTestTestfile.cmake" ] && grep -rq add_test "$scratch" --include=CTestTestfile.cmake; then
    echo "a plain configure registers tests"; exit 1
fi
echo "plain configure: Release, no tests, no benchmarks"
