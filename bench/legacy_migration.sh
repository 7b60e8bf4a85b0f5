#!/usr/bin/env bash
# Speed and memory of converting legacy desktop-database files: writes files of 10,000 and
# 100,000 rows of the kind of sample_jet4.mdb with tools/make_jet_files.py (needs the shared
# material's Jet 4 writer, ../shared/tools or KEL_SHARED_DIR) and runs build/bench/legacy_bench on
# each; peak memory should stay flat while the rows grow tenfold.
#   BUILD_DIR=build bash bench/legacy_migration.sh [ROWS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" -j2 --target legacy_bench >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for rows in "${@:-10000 100000}"; do
  for n in $rows; do
    python3 tools/make_jet_files.py big "$work/legacy_$n.mdb" "$n" >/dev/null
    echo "== $n rows ($(stat -c %s "$work/legacy_$n.mdb") bytes)"
    KEL_LEGACY_BENCH_FILE="$work/legacy_$n.mdb" "$build/bench/legacy_bench" --benchmark_counters_tabular=true
  done
done
