#!/usr/bin/env bash
# Crash test of the import: COUNT generated mails (default 5000) are imported while the import is
# killed with SIGKILL at KILLS random moments (default 20), each time started again, until a run
# completes. Afterwards:
#   - the data file passes SQLite's integrity check;
#   - it holds exactly the records of a clean import of the same files (every mail stored once);
#   - no file is lost: every file still in the transfer folder is a stored mail (a further run
#     finds only duplicates), and stored + remaining covers every generated file.
#
#   bash scripts/crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli and bench/mailgen_bench built) and a scratch
# folder under /tmp. Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-5000}
kills=${2:-20}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
gen="$build/bench/mailgen_bench"
for tool in "$cli" "$gen"; do
  [ -x "$tool" ] || { echo "crash_test: $tool is missing (build kelkel-cli and mailgen_bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "crash_test: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-crash-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed

fail() { echo "crash_test: FAILED: $*" >&2; exit 1; }

# Every mail distinct, so that "stored once" can be counted.
"$gen" --out "$work/source" --count "$count" --seed "$seed" --duplicates 0 >/dev/null
cp -r "$work/source" "$work/transfer"
"$cli" new "$work/crashed.mdb" >/dev/null

# A clean run of the same files for comparison.
cp -r "$work/source" "$work/clean-transfer"
"$cli" new "$work/clean.mdb" >/dev/null
"$cli" import --data "$work/clean.mdb" --transfer "$work/clean-transfer" >/dev/null
clean_records=$(sqlite3 "$work/clean.mdb" 'SELECT count(*) FROM "ログ"')
[ "$clean_records" -eq "$count" ] || fail "the clean run stored $clean_records of $count mails"

# How long a whole run takes, to spread the kills over it.
start=$(date +%s%N)
cp -r "$work/source" "$work/timing"
"$cli" new "$work/timing.mdb" >/dev/null
"$cli" import --data "$work/timing.mdb" --transfer "$work/timing" >/dev/null
run_ms=$((($(date +%s%N) - start) / 1000000))
rm -rf "$work/timing" "$work/timing.mdb"
echo "crash_test: $count mails, a whole run takes about $run_ms ms; killing $kills times"

killed=0
completed_early=0
for ((k = 1; k <= kills; k++)); do
  remaining=$(find "$work/transfer" -type f | wc -l)
  "$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" >"$work/run.out" 2>&1 &
  pid=$!
  # A random moment within the expected run time (shorter as fewer files remain), at least 20 ms.
  span=$((run_ms * (remaining + 1) / (count + 1) + 50))
  delay_ms=$((20 + (RANDOM * 32768 + RANDOM) % span))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  if kill -9 "$pid" 2>/dev/null; then
    killed=$((killed + 1))
  else
    completed_early=$((completed_early + 1))
  fi
  wait "$pid" 2>/dev/null || true
  left=$(find "$work/transfer" -type f | wc -l)
  echo "  kill $k after ${delay_ms} ms: $left files left"
done

# Run again until a run completes.
for ((attempt = 1; ; attempt++)); do
  if "$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" >"$work/final.out" 2>&1; then break; fi
  [ "$attempt" -lt 5 ] || fail "the import does not complete: $(cat "$work/final.out")"
done
echo "crash_test: killed $killed runs ($completed_early finished before their kill); last run: $(tail -n 1 "$work/final.out")"

# Checks.
integrity=$(sqlite3 "$work/crashed.mdb" 'PRAGMA integrity_check')
[ "$integrity" = ok ] || fail "integrity check: $integrity"

records=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM "ログ"')
[ "$records" -eq "$count" ] || fail "$records records for $count mails"

fields='"差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "formatno"'
sqlite3 "$work/crashed.mdb" "SELECT $fields FROM \"ログ\" ORDER BY $fields" >"$work/crashed.txt"
sqlite3 "$work/clean.mdb" "SELECT $fields FROM \"ログ\" ORDER BY $fields" >"$work/clean.txt"
cmp -s "$work/crashed.txt" "$work/clean.txt" || fail "the records differ from a clean import"
distinct=$(sqlite3 "$work/crashed.mdb" "SELECT count(*) FROM (SELECT DISTINCT $fields FROM \"ログ\")")
[ "$distinct" -eq "$count" ] || fail "a mail is stored twice ($distinct distinct records)"

left=$(find "$work/transfer" -type f | wc -l)
again=$("$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" | tail -n 1)
[ "$again" = "登録 : 0　重複 : $left　エラー : 0" ] || fail "files left behind are not all stored mails: $again ($left files)"
for f in "$work/transfer"/*; do
  [ -e "$f" ] || continue
  cmp -s "$f" "$work/source/$(basename "$f")" || fail "file $(basename "$f") changed"
done

echo "crash_test: passed: $records records, each mail once, integrity ok, $left files left (all stored duplicates)"
