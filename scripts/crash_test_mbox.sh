#!/usr/bin/env bash
# Crash test of the mbox import: COUNT generated mails (default 5000) are written into one mbox
# file and imported with `kelkel-cli import --mbox` while the import is interrupted at KILLS random
# moments (default 20): every third time by an interrupt (SIGINT, which stops the run after the
# current message as STOP does), otherwise by SIGKILL; each time it is started again, until a run
# completes. Afterwards:
#   - the data file passes SQLite's integrity check;
#   - it holds exactly the records of a clean import of the same mbox (every mail stored once);
#   - the mbox file is unchanged, and a further run stores nothing (all duplicates).
#
#   bash scripts/crash_test_mbox.sh [COUNT] [KILLS] [SEED]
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
  [ -x "$tool" ] || { echo "crash_test_mbox: $tool is missing (build kelkel-cli and mailgen_bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "crash_test_mbox: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-crash-mbox-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed

fail() { echo "crash_test_mbox: FAILED: $*" >&2; exit 1; }

# Every mail distinct, so that "stored once" can be counted.
"$gen" --out "$work/source" --count "$count" --seed "$seed" --duplicates 0 >/dev/null
for f in "$work/source"/*; do
  echo "From mailgen@example.jp Mon Jan  1 00:00:00 2024"
  sed -e 's/^\(>*From \)/>\1/' "$f"
  echo
done >"$work/mails.mbox"
sum_before=$(sha256sum <"$work/mails.mbox")

"$cli" new "$work/clean.mdb" >/dev/null
"$cli" import --data "$work/clean.mdb" --mbox "$work/mails.mbox" >/dev/null
clean_records=$(sqlite3 "$work/clean.mdb" 'SELECT count(*) FROM "ログ"')
[ "$clean_records" -eq "$count" ] || fail "the clean run stored $clean_records of $count mails"

start=$(date +%s%N)
"$cli" new "$work/timing.mdb" >/dev/null
"$cli" import --data "$work/timing.mdb" --mbox "$work/mails.mbox" >/dev/null
run_ms=$((($(date +%s%N) - start) / 1000000))
rm -f "$work/timing.mdb"
echo "crash_test_mbox: $count mails, a whole run takes about $run_ms ms; interrupting $kills times"

"$cli" new "$work/crashed.mdb" >/dev/null
killed=0
stopped=0
for ((k = 1; k <= kills; k++)); do
  "$cli" import --data "$work/crashed.mdb" --mbox "$work/mails.mbox" >"$work/run.out" 2>&1 &
  pid=$!
  delay_ms=$((20 + (RANDOM * 32768 + RANDOM) % (run_ms + 50)))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  signal=KILL
  ((k % 3 == 0)) && signal=INT
  if kill -s "$signal" "$pid" 2>/dev/null; then
    if [ "$signal" = KILL ]; then killed=$((killed + 1)); else stopped=$((stopped + 1)); fi
  fi
  wait "$pid" 2>/dev/null || true
  stored=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM "ログ"')
  echo "  $signal $k after ${delay_ms} ms: $stored records"
done

for ((attempt = 1; ; attempt++)); do
  if "$cli" import --data "$work/crashed.mdb" --mbox "$work/mails.mbox" >"$work/final.out" 2>&1; then break; fi
  [ "$attempt" -lt 5 ] || fail "the import does not complete: $(cat "$work/final.out")"
done
echo "crash_test_mbox: killed $killed runs, stopped $stopped; last run: $(tail -n 1 "$work/final.out")"

integrity=$(sqlite3 "$work/crashed.mdb" 'PRAGMA integrity_check')
[ "$integrity" = ok ] || fail "integrity check: $integrity"
records=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM "ログ"')
[ "$records" -eq "$count" ] || fail "$records records for $count mails"
fields='"差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "formatno"'
sqlite3 "$work/crashed.mdb" "SELECT $fields FROM \"ログ\" ORDER BY $fields" >"$work/crashed.txt"
sqlite3 "$work/clean.mdb" "SELECT $fields FROM \"ログ\" ORDER BY $fields" >"$work/clean.txt"
cmp -s "$work/crashed.txt" "$work/clean.txt" || fail "the records differ from a clean import"
[ "$(sha256sum <"$work/mails.mbox")" = "$sum_before" ] || fail "the mbox file changed"
again=$("$cli" import --data "$work/crashed.mdb" --mbox "$work/mails.mbox" | tail -n 1)
[ "$again" = "登録 : 0　重複 : $count　エラー : 0" ] || fail "a further run stored mails: $again"

echo "crash_test_mbox: passed: $records records, each mail once, integrity ok, mbox unchanged"
