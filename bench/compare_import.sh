#!/usr/bin/env bash
# Import of generated mail files into an empty data file, side by side with reading and deleting
# the same files with cat and rm, in one run:
#
#   bash bench/compare_import.sh [COUNT] [ROUNDS] [SEED]
#
# COUNT files (default 20000) are made once by mailgen_bench (deterministic by SEED, default 1);
# each round copies them twice, runs `kelkel-cli import` on one copy (into a fresh data file made
# from the template) and `cat` + `rm` on the other (in both orders over the rounds, default 3), and
# prints wall times, mails per second, the ratio and the import's peak resident memory (when
# /usr/bin/time is there). For
# reference it also times `rm` run by 16 parallel processes, since deleting is mostly waiting on
# some file systems. Uses the build folder $BUILD_DIR (default build/; bench/ and kelkel-cli must
# be built) and a scratch folder $WORK_DIR (default a new folder under /tmp, removed afterwards).
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
rounds=${2:-3}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
gen="$build/bench/mailgen_bench"
for tool in "$cli" "$gen"; do
  [ -x "$tool" ] || { echo "compare_import: $tool is missing (build the targets kelkel-cli and mailgen_bench)" >&2; exit 2; }
done

work=${WORK_DIR:-$(mktemp -d /tmp/kelkel-compare-XXXXXX)}
mkdir -p "$work"
cleanup() { [ -n "${WORK_DIR:-}" ] || rm -rf "$work"; }
trap cleanup EXIT

echo "generating $count mails (seed $seed) ..."
"$gen" --out "$work/source" --count "$count" --seed "$seed"
bytes=$(du -sb "$work/source" | cut -f1)

fresh_copy() {  # $1: target folder
  rm -rf "$1"
  cp -r "$work/source" "$1"
  sync
}

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }

run_import() {
  fresh_copy "$work/import"
  rm -f "$work/data.mdb"
  "$cli" new "$work/data.mdb" >/dev/null
  local t0 t1
  t0=$(now)
  if [ -x /usr/bin/time ]; then
    /usr/bin/time -f "%M" -o "$work/rss" "$cli" import --data "$work/data.mdb" --transfer "$work/import" >"$work/import.out"
  else
    echo 0 >"$work/rss"
    "$cli" import --data "$work/data.mdb" --transfer "$work/import" >"$work/import.out"
  fi
  t1=$(now)
  import_time=$(calc "$t1 - $t0")
  import_rss=$(cat "$work/rss")
  import_counts=$(tail -n 1 "$work/import.out")
}

run_cat_rm() {
  fresh_copy "$work/plain"
  local t0 t1
  t0=$(now)
  find "$work/plain" -type f -print0 | xargs -0 cat >/dev/null
  find "$work/plain" -type f -print0 | xargs -0 rm
  t1=$(now)
  cat_rm_time=$(calc "$t1 - $t0")
}

run_parallel_rm() {
  fresh_copy "$work/plain"
  local t0 t1
  t0=$(now)
  find "$work/plain" -type f -print0 | xargs -0 cat >/dev/null
  find "$work/plain" -type f -print0 | xargs -0 -n 1000 -P 16 rm
  t1=$(now)
  parallel_time=$(calc "$t1 - $t0")
}

printf '%d files, %d bytes, %s cores, load average %s\n' "$count" "$bytes" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-6s %10s %10s %12s %10s %8s %s\n' round import_s cat+rm_s import_mails/s rss_MB ratio counts
for ((r = 1; r <= rounds; r++)); do
  if ((r % 2)); then run_import; run_cat_rm; else run_cat_rm; run_import; fi
  rate=$(calc "$count / $import_time")
  ratio=$(calc "$import_time / $cat_rm_time")
  printf '%-6s %10.2f %10.2f %12.0f %10.1f %8.2f %s\n' "$r" "$import_time" "$cat_rm_time" "$rate" \
    "$(calc "$import_rss / 1024")" "$ratio" "$import_counts"
done
run_parallel_rm
printf 'cat + rm with 16 parallel rm processes: %.2f s\n' "$parallel_time"
printf 'load average after the run: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
