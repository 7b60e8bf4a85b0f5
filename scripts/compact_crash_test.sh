#!/usr/bin/env bash
# Crash test of compaction: a data file of COUNT records (default 60000, with rows deleted so that
# compaction has pages to give back) is compacted by `kelkel-cli compact`, killed with SIGKILL at
# KILLS random moments (default 20) spread over the run, and compacted again each time.
# After every kill:
#   - the data file is there, every command takes it (`kelkel-cli check`), it passes SQLite's
#     integrity check and holds exactly the records it held before (a whole file at every step of
#     the swap: never only the backup);
#   - a backup, when there is one, passes the integrity check and holds the same records;
# and, with a second compaction started while a first one runs, the first completes and the second
# waits for it or is refused, and neither loses the other's work. At the end an uninterrupted run succeeds and leaves no work folder behind.
#
#   bash scripts/compact_crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli and Kel.org built) and a scratch folder under
# /tmp. Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-60000}
kills=${2:-20}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
[ -x "$cli" ] || { echo "compact_crash_test: $cli is missing (build kelkel-cli)" >&2; exit 2; }
[ -f "$build/Kel.org" ] || { echo "compact_crash_test: $build/Kel.org is missing" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "compact_crash_test: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-compact-crash-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
export KELKEL_HOME="$work/home"
mkdir -p "$KELKEL_HOME" "$work/data"
cp "$build/Kel.org" "$KELKEL_HOME/Kel.org"
fail() { echo "compact_crash_test: FAILED: $*" >&2; exit 1; }

data="$work/data/f.mdb"
backup="$work/data/f.BAK"
"$cli" new "$data" >/dev/null
sqlite3 "$data" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $count)
  INSERT INTO \"ログ\" (\"差出人\", \"日時\", \"宛先\", \"件名\", \"内容\", \"Flg\", \"formatno\")
  SELECT '送信者 ' || i || ' <u' || i || '@example.jp>', datetime('2001-01-01', '+' || i || ' minutes'),
         '宛先 <to@example.jp>', '件名 ' || i, printf('%.400c', '本') || i, 0, 1 FROM n;
  DELETE FROM \"ログ\" WHERE ID % 3 = 0;"
dump() { sqlite3 "$1" 'SELECT ID, "差出人", "日時", "宛先", "件名", "内容" FROM "ログ" ORDER BY ID' | md5sum; }
reference=$(dump "$data")
rows=$(sqlite3 "$data" 'SELECT count(*) FROM "ログ"')

check() {
  [ -f "$data" ] || fail "$1: the data file is gone ($(ls -A "$work/data" | tr '\n' ' '))"
  "$cli" check "$data" >/dev/null 2>&1 || fail "$1: the data file is refused: $("$cli" check "$data" 2>&1 | tail -n 1)"
  for f in "$data" "$backup"; do
    [ -f "$f" ] || continue
    integrity=$(sqlite3 "$f" 'PRAGMA integrity_check')
    [ "$integrity" = ok ] || fail "$1: integrity check of $(basename "$f"): $integrity"
    [ "$(dump "$f")" = "$reference" ] || fail "$1: $(basename "$f") does not hold the $rows records"
  done
}

# How long a whole run takes (the second of two: the first makes the scratch file).
cp "$data" "$work/timing.mdb"
for run in 1 2; do
  start=$(date +%s%N)
  "$cli" compact "$work/timing.mdb" >/dev/null 2>&1 || fail "a compaction without kills failed"
  run_ms=$((($(date +%s%N) - start) / 1000000))
done
rm -rf "$work/timing.mdb" "$work/timing.BAK"
echo "compact_crash_test: $rows records, a whole compaction takes about $run_ms ms; killing $kills times"

killed=0
for ((k = 1; k <= kills; k++)); do
  "$cli" compact "$data" >"$work/run.out" 2>&1 &
  pid=$!
  delay_ms=$((5 + (RANDOM * 32768 + RANDOM) % (run_ms + run_ms / 5 + 10)))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  kill -9 "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" = 0 ] || killed=$((killed + 1))
  check "after kill $k"
  echo "  kill $k after ${delay_ms} ms: $([ "$status" = 0 ] && echo "the run had finished" || echo killed)," \
    "work folders left: $(find "$work/data" -maxdepth 1 -name '.kelkel-compact-*' | wc -l)"
done
[ "$killed" -gt 0 ] || fail "no kill landed while the compaction was under way"

# A second run in the same folder while the first one runs waits for it or is refused.
"$cli" compact "$data" >"$work/first.out" 2>&1 &
first=$!
sleep "$(awk "BEGIN { print $run_ms / 3000 }")"
second=0
"$cli" compact "$data" >"$work/second.out" 2>&1 || second=$?
first_status=0
wait "$first" || first_status=$?
[ "$first_status" = 0 ] || fail "the first of two runs failed: $(tail -n 2 "$work/first.out")"
if [ "$second" = 0 ]; then
  echo "  the second run waited for the first one, then compacted the file itself"
else
  echo "  the second run was refused: $(head -n 2 "$work/second.out" | tail -n 1)"
fi
check "after two runs at once"

"$cli" compact "$data" >"$work/final.out" 2>&1 || fail "the last compaction failed: $(tail -n 2 "$work/final.out")"
check "at the end"
left=$(find "$work/data" -maxdepth 1 -name '.kelkel-compact-*' | wc -l)
[ "$left" -eq 0 ] || fail "$left work folders stayed after an uninterrupted run"
echo "compact_crash_test: passed: killed $killed runs; the data file and its backup hold all $rows records"
