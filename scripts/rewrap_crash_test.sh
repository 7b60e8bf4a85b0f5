#!/usr/bin/env bash
# Crash test of the bulk re-wrap: a data file of COUNT bodies (default 100000) is re-wrapped by
# `kelkel-cli rewrap-all` while the run is killed with SIGKILL at KILLS random moments (default 10).
# The kills are spread over the run: each comes at a random moment within the time the bodies
# still to do take (measured from a clean run), so that it lands while bodies are being written;
# a run that finishes before its kill starts a new round from the original bodies. After each kill:
#   - the data file passes SQLite's integrity check;
#   - every body is either exactly as it was or exactly as a clean re-wrap of it gives it (compared
#     with a copy re-wrapped without interruption), never cut;
# and after a final uninterrupted run every body is exactly as one uninterrupted run gives it (the
# bodies hold blank lines, which a second re-wrap of a body would change again).
#
#   bash scripts/rewrap_crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli and Kel.org built) and a scratch folder under
# /tmp. Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-100000}
kills=${2:-10}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
[ -x "$cli" ] || { echo "rewrap_crash_test: $cli is missing (build kelkel-cli)" >&2; exit 2; }
[ -f "$build/Kel.org" ] || { echo "rewrap_crash_test: $build/Kel.org is missing" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "rewrap_crash_test: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-rewrap-crash-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
export KELKEL_HOME="$work/home"
fail() { echo "rewrap_crash_test: FAILED: $*" >&2; exit 1; }

# Bodies of several lines of Japanese text with different lengths, made by SQL.
cp "$build/Kel.org" "$work/original.mdb"
sqlite3 "$work/original.mdb" <<SQL
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $count)
INSERT INTO "ログ" ("件名", "内容", "Flg", "formatno")
SELECT '件名 ' || i,
       '本文' || i || 'です。これは再折り返しの試験のための文章で、' || char(13, 10) ||
       substr('あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめもやゆよ', 1 + i % 20, 10 + i % 25) ||
       char(13, 10) || 'ABC def ' || (i * 7919 % 100003) || ' ｶﾀｶﾅ　全角の空白と　tab' || char(9) || 'の行' ||
       char(13, 10) || char(13, 10) || char(13, 10) || '以上。',
       0, 1
FROM n;
SQL
cp "$work/original.mdb" "$work/clean.mdb"
start=$(date +%s%N)
"$cli" rewrap-all --width 12 "$work/clean.mdb" >/dev/null
run_ms=$((($(date +%s%N) - start) / 1000000))
echo "rewrap_crash_test: $count bodies, a whole run takes about $run_ms ms; killing $kills times"

cp "$work/original.mdb" "$work/crashed.mdb"
killed=0
done_rows=0
finished=0
for ((k = 1; k <= kills; k++)); do
  # A run that finished is the whole command (a further run would re-wrap every body anew): the
  # next kill gets a new round from the original bodies.
  if [ "$finished" = 1 ]; then cp "$work/original.mdb" "$work/crashed.mdb"; done_rows=0; fi
  "$cli" rewrap-all --width 12 "$work/crashed.mdb" >/dev/null 2>&1 &
  pid=$!
  delay_ms=$((10 + (RANDOM * 32768 + RANDOM) % (run_ms * (count - done_rows) / count + run_ms / 3 + 20)))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  kill -9 "$pid" 2>/dev/null || true
  # The exit status tells a finished run (0) from a killed one (even one killed as it ended).
  status=0
  wait "$pid" 2>/dev/null || status=$?
  finished=0
  if [ "$status" = 0 ]; then finished=1; else killed=$((killed + 1)); fi
  [ "$(sqlite3 "$work/crashed.mdb" 'PRAGMA integrity_check;')" = ok ] || fail "integrity check after kill $k"
  bad=$(sqlite3 "$work/crashed.mdb" "
    ATTACH '$work/original.mdb' AS o; ATTACH '$work/clean.mdb' AS c;
    SELECT count(*) FROM main.\"ログ\" m JOIN o.\"ログ\" a ON a.ID = m.ID JOIN c.\"ログ\" b ON b.ID = m.ID
    WHERE m.\"内容\" IS NOT a.\"内容\" AND m.\"内容\" IS NOT b.\"内容\";")
  [ "$bad" = 0 ] || fail "$bad bodies neither old nor new after kill $k"
  rows=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM "ログ";')
  [ "$rows" = "$count" ] || fail "$rows records after kill $k, expected $count"
  done_rows=$(sqlite3 "$work/crashed.mdb" "ATTACH '$work/clean.mdb' AS c;
    SELECT count(*) FROM main.\"ログ\" m JOIN c.\"ログ\" b ON b.ID = m.ID WHERE m.\"内容\" IS b.\"内容\";")
  echo "kill $k after ${delay_ms} ms: $done_rows of $count bodies re-wrapped, the rest unchanged$([ "$finished" = 0 ] || echo " (the run had finished)")"
  # The next run resumes: it passes over the bodies noted as re-wrapped with them (a body with a
  # blank line changes again when re-wrapped twice), so the clean copy stays the reference.
done
[ "$killed" -gt 0 ] || fail "no kill landed while the run was under way"

[ "$finished" = 1 ] || "$cli" rewrap-all --width 12 "$work/crashed.mdb" >/dev/null
diff <(sqlite3 "$work/crashed.mdb" 'SELECT ID, "内容" FROM "ログ" ORDER BY ID;') \
     <(sqlite3 "$work/clean.mdb" 'SELECT ID, "内容" FROM "ログ" ORDER BY ID;') >/dev/null ||
  fail "after the final run the bodies differ from the clean re-wrap"
left=$(sqlite3 "$work/crashed.mdb" "SELECT count(*) FROM sqlite_master WHERE name LIKE 'kel_rewrap%';")
[ "$left" = 0 ] || fail "the finished run left its record in the data file"
echo "rewrap_crash_test: passed ($killed kills, $count bodies)"
