#!/usr/bin/env bash
# Crash test of bringing a data file of the earlier layout (the mails with their mark "Flg" in the
# table "ログ") over to the split one: `kelkel-cli layout --convert` runs on a fresh copy of a file
# of COUNT mails (default 20000, every third marked, some with a kept original), killed with
# SIGKILL at KILLS random moments (default 20). After every kill:
#   - the file passes SQLite's integrity check;
#   - it has the one layout or the other, never a mix: "ログ" a table with "Flg" and no kel_mail or
#     kel_mark, or "ログ" a view over kel_mail (without "Flg") and kel_mark;
#   - every mail, every mark and every original is there as before;
#   - a conversion started again on the killed file ends in the split layout with the same rows.
#
#   bash scripts/layout_crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli built) and a scratch folder under /tmp.
# Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
kills=${2:-20}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$build/kelkel-cli"
[ -x "$cli" ] || { echo "layout_crash_test: $cli is missing (build kelkel-cli)" >&2; exit 2; }
command -v sqlite3 >/dev/null || { echo "layout_crash_test: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-layout-crash-XXXXXX)
trap 'rm -rf "$work"' EXIT
RANDOM=$seed
export KELKEL_HOME="$work/home"
mkdir -p "$KELKEL_HOME"
cp "$build/Kel.org" "$KELKEL_HOME/Kel.org"

fail() { echo "layout_crash_test: FAILED: $*" >&2; exit 1; }

# The earlier layout: its schema, then the template's other sources (formats, originals).
{
  cat tests/support/earlier_layout_schema.sql
  for f in data/template/*.sql; do
    case "$(basename "$f")" in 10_*) ;; *) cat "$f" ;; esac
  done
} | sqlite3 "$work/earlier.mdb"
sqlite3 "$work/earlier.mdb" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $count)
  INSERT INTO \"ログ\" (\"差出人\", \"日時\", \"宛先\", \"件名\", \"内容\", \"Flg\", \"formatno\")
  SELECT '送信者 ' || i || ' <u' || i || '@example.jp>', datetime('2001-01-01', '+' || i || ' minutes'),
         '宛先 <to@example.jp>', '件名 ' || i, printf('%.3000c', '本') || i,
         CASE WHEN i % 3 = 0 THEN 1 WHEN i % 101 = 0 THEN -1 ELSE 0 END, 1 FROM n;
  INSERT INTO kel_original (ID, compression, size, data)
  SELECT \"ID\", 'none', 8, 'original' || \"ID\" FROM \"ログ\" WHERE \"ID\" % 7 = 0;"

fields='"ID", "差出人", "日時", "宛先", "ＣＣ", "件名", "内容", "Flg" <> 0, "formatno"'
dump() {
  sqlite3 "$1" "SELECT $fields FROM \"ログ\" ORDER BY \"ID\"; SELECT '--'; SELECT ID, data FROM kel_original ORDER BY ID"
}
dump "$work/earlier.mdb" >"$work/all.txt"
marks=$(sqlite3 "$work/earlier.mdb" 'SELECT count(*) FROM "ログ" WHERE "Flg" <> 0')

layout_of() {
  sqlite3 "$1" "SELECT CASE
    WHEN (SELECT type FROM sqlite_master WHERE name = 'ログ') = 'table'
         AND EXISTS (SELECT 1 FROM pragma_table_info('ログ') WHERE name = 'Flg')
         AND NOT EXISTS (SELECT 1 FROM sqlite_master WHERE name IN ('kel_mail', 'kel_mark', 'kel_outside_changes'))
      THEN 'earlier'
    WHEN (SELECT type FROM sqlite_master WHERE name = 'ログ') = 'view'
         AND (SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('kel_mail', 'kel_mark')) = 2
         AND NOT EXISTS (SELECT 1 FROM pragma_table_info('kel_mail') WHERE name = 'Flg')
      THEN 'split'
    ELSE 'mixed' END"
}

check() {
  integrity=$(sqlite3 "$work/work.mdb" 'PRAGMA integrity_check')
  [ "$integrity" = ok ] || fail "$1: integrity check: $integrity"
  layout=$(layout_of "$work/work.mdb")
  [ "$layout" != mixed ] || fail "$1: the file has a mix of the two layouts"
  said=$("$cli" layout "$work/work.mdb") || fail "$1: the program cannot open the file: $said"
  [ "$said" = "$layout" ] || fail "$1: the program reads the layout as $said, the file has $layout"
  dump "$work/work.mdb" >"$work/now.txt"
  cmp -s "$work/now.txt" "$work/all.txt" || fail "$1: a mail, a mark or an original changed ($layout layout)"
}

# How long a whole conversion takes, to spread the kills over it.
cp "$work/earlier.mdb" "$work/work.mdb"
start=$(date +%s%N)
"$cli" layout --convert "$work/work.mdb" >"$work/run.out" 2>&1 || fail "a conversion failed: $(cat "$work/run.out")"
run_ms=$((($(date +%s%N) - start) / 1000000))
check "after a whole run"
[ "$layout" = split ] || fail "a whole run left the $layout layout"
echo "layout_crash_test: $count mails ($marks marked), a whole conversion run takes about $run_ms ms; killing $kills times"

killed=0
seen_earlier=0
seen_split=0
for ((k = 1; k <= kills; k++)); do
  rm -f "$work/work.mdb" "$work/work.mdb-wal" "$work/work.mdb-shm" "$work/work.mdb-journal"
  cp "$work/earlier.mdb" "$work/work.mdb"
  "$cli" layout --convert "$work/work.mdb" >"$work/run.out" 2>&1 &
  pid=$!
  delay_ms=$(((RANDOM * 32768 + RANDOM) % (run_ms + 50)))
  sleep "$(awk "BEGIN { print $delay_ms / 1000 }")"
  if kill -9 "$pid" 2>/dev/null; then killed=$((killed + 1)); fi
  wait "$pid" 2>/dev/null || true
  check "after kill $k"
  [ "$layout" = earlier ] && seen_earlier=$((seen_earlier + 1))
  [ "$layout" = split ] && seen_split=$((seen_split + 1))
  echo "  kill $k after ${delay_ms} ms: $layout layout"
  "$cli" layout --convert "$work/work.mdb" >"$work/run.out" 2>&1 || fail "the conversion after kill $k failed: $(cat "$work/run.out")"
  check "converted again after kill $k"
  [ "$layout" = split ] || fail "the conversion after kill $k left the $layout layout"
done
echo "layout_crash_test: passed: killed $killed runs ($seen_earlier left the earlier layout, $seen_split the split one); every mail, mark and original intact"
