#!/usr/bin/env bash
# Crash test of moving mails between data files: COUNT mails (default 10000) are moved from one
# data file into another by `kelkel-cli move`, killed with SIGKILL at KILLS random moments
# (default 20) and started again each time. Each kill comes within the time the mails still in the
# source take (measured from a whole run), so that it lands while mails are moved; a run that
# finished before its kill starts a new round with a full source. After every kill and at the end:
#   - both files pass SQLite's integrity check;
#   - every mail is in the source, the target or both (never in neither);
#   - the target holds no mail twice.
# Once a run completes, the target holds every mail exactly once and the source is empty: a mail
# whose copy was committed just before a kill leaves the source on the next run.
#
#   bash scripts/move_crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli built) and a scratch folder under /tmp.
# Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-10000}
kills=${2:-20}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
[ -x "$cli" ] || { echo "move_crash_test: $cli is missing (build kelkel-cli)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "move_crash_test: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-move-crash-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
export KELKEL_HOME="$work/home"
mkdir -p "$KELKEL_HOME"
cp "$build/Kel.org" "$KELKEL_HOME/Kel.org"

fail() { echo "move_crash_test: FAILED: $*" >&2; exit 1; }

fields='"差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "formatno"'
# COUNT distinct mails, one a minute from 2001-01-01 on.
make_source() {
  "$cli" new "$1" >/dev/null
  sqlite3 "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $count)
    INSERT INTO \"ログ\" (\"差出人\", \"日時\", \"宛先\", \"件名\", \"内容\", \"formatno\")
    SELECT '送信者 ' || i || ' <u' || i || '@example.jp>', datetime('2001-01-01', '+' || i || ' minutes'),
           '宛先 <to@example.jp>', '件名 ' || i, '本文 ' || i || char(13, 10) || '二行目', 1 FROM n"
}
dump() { sqlite3 "$1" "SELECT $fields FROM \"ログ\" ORDER BY $fields"; }

make_source "$work/all.mdb"
dump "$work/all.mdb" >"$work/all.txt"

# How long a whole run takes, to spread the kills over it.
make_source "$work/timing-source.mdb"
"$cli" new "$work/timing-target.mdb" >/dev/null
start=$(date +%s%N)
"$cli" move "$work/timing-source.mdb" "$work/timing-target.mdb" >/dev/null
run_ms=$((($(date +%s%N) - start) / 1000000))
echo "move_crash_test: $count mails, a whole move takes about $run_ms ms; killing $kills times"

check() {
  for f in source target; do
    integrity=$(sqlite3 "$work/$f.mdb" 'PRAGMA integrity_check')
    [ "$integrity" = ok ] || fail "$1: integrity check of the $f: $integrity"
  done
  target_rows=$(sqlite3 "$work/target.mdb" 'SELECT count(*) FROM "ログ"')
  target_distinct=$(sqlite3 "$work/target.mdb" "SELECT count(*) FROM (SELECT DISTINCT $fields FROM \"ログ\")")
  [ "$target_rows" -eq "$target_distinct" ] || fail "$1: the target holds a mail twice"
  { dump "$work/source.mdb"; dump "$work/target.mdb"; } | sort -u >"$work/union.txt"
  sort -u "$work/all.txt" >"$work/all.sorted"
  cmp -s "$work/union.txt" "$work/all.sorted" || fail "$1: a mail is in neither file (or changed)"
}

make_source "$work/source.mdb"
"$cli" new "$work/target.mdb" >/dev/null
killed=0
left=$count
for ((k = 1; k <= kills; k++)); do
  if [ "$left" -eq 0 ]; then
    rm -f "$work/source.mdb" "$work/target.mdb"
    make_source "$work/source.mdb"
    "$cli" new "$work/target.mdb" >/dev/null
    left=$count
  fi
  "$cli" move "$work/source.mdb" "$work/target.mdb" >"$work/run.out" 2>&1 &
  pid=$!
  delay_ms=$((10 + (RANDOM * 32768 + RANDOM) % (run_ms * left / count + run_ms / 4 + 20)))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  kill -9 "$pid" 2>/dev/null || true
  # The exit status tells a finished run (0) from a killed one (even one killed as it ended).
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" = 0 ] || killed=$((killed + 1))
  check "after kill $k"
  left=$(sqlite3 "$work/source.mdb" 'SELECT count(*) FROM "ログ"')
  echo "  kill $k after ${delay_ms} ms: source $left, target $target_rows$([ "$status" != 0 ] || echo " (the run had finished)")"
done
[ "$killed" -gt 0 ] || fail "no kill landed while the move was under way"

"$cli" move "$work/source.mdb" "$work/target.mdb" >"$work/final.out" 2>&1 || fail "the last move failed: $(tail -n 1 "$work/final.out")"
check "at the end"
[ "$target_rows" -eq "$count" ] || fail "the target holds $target_rows of $count mails"
left=$(sqlite3 "$work/source.mdb" 'SELECT count(*) FROM "ログ"')
[ "$left" -eq 0 ] || fail "$left mails stayed in the source as well"
# A second move of the empty source changes nothing.
again=$("$cli" move "$work/source.mdb" "$work/target.mdb" | tail -n 1)
[ "$again" = "登録 : 0　重複 : 0　エラー : 0" ] || fail "a second move changed something: $again"
echo "move_crash_test: passed: killed $killed runs; the target holds all $count mails once, the source is empty"
