#!/usr/bin/env bash
# Crash test of the import: COUNT generated mails (default 20000) are imported while the import is
# killed with SIGKILL KILLS times (default 20), each time started again, until a run completes.
# The kills are spaced over the run's progress: each one comes right after the run was seen storing
# mails (files of the transfer folder deleted after a commit, with files still left), at a random
# few milliseconds later, so that it lands while mails are being stored; the output says how many
# did. The default count leaves enough files for twenty runs of at least one batch each.
# Afterwards:
#   - the data file passes SQLite's integrity check;
#   - it holds exactly the records of a clean import of the same files (every mail stored once);
#   - no file is lost: every file still in the transfer folder is a stored mail (a further run
#     finds only duplicates), and stored + remaining covers every generated file;
#   - every record has its kept original, there is no original without a record, and each original
#     is the bytes of a generated file.
#
#   bash scripts/crash_test.sh [COUNT] [KILLS] [SEED]
#
# Uses $BUILD_DIR (default build/, with kelkel-cli and bench/mailgen_bench built) and a scratch
# folder under /tmp. Exit status 0 when every check passes.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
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

echo "crash_test: $count mails; killing $kills times while mails are being stored"

files_left() { find "$work/transfer" -type f | wc -l; }

killed=0
landed=0
for ((k = 1; k <= kills; k++)); do
  remaining=$(files_left)
  "$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" >"$work/run.out" 2>&1 &
  pid=$!
  # Wait until the run has committed mails and deleted their files, then a random 0-49 ms more.
  while kill -0 "$pid" 2>/dev/null && [ "$(files_left)" -ge "$remaining" ]; do sleep 0.002; done
  sleep "$(awk "BEGIN { print ($RANDOM % 50) / 1000 }")"
  before=$(files_left)
  if kill -9 "$pid" 2>/dev/null; then
    killed=$((killed + 1))
    # Landed while mails were being stored: the run had stored some and files were still left.
    if [ "$before" -lt "$remaining" ] && [ "$before" -gt 0 ]; then landed=$((landed + 1)); fi
  fi
  wait "$pid" 2>/dev/null || true
  echo "  kill $k: $remaining files before the run, $before when killed, $(files_left) left"
done

# Run again until a run completes.
for ((attempt = 1; ; attempt++)); do
  if "$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" >"$work/final.out" 2>&1; then break; fi
  [ "$attempt" -lt 5 ] || fail "the import does not complete: $(cat "$work/final.out")"
done
echo "crash_test: $landed of $kills kills landed while mails were being stored ($killed runs killed);" \
  "last run: $(tail -n 1 "$work/final.out")"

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

# The originals were written with their records: every record has one, none is left over, and
# each is byte for byte one of the generated files.
missing=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM "ログ" WHERE ID NOT IN (SELECT ID FROM kel_original)')
[ "$missing" -eq 0 ] || fail "$missing records without their original"
orphans=$(sqlite3 "$work/crashed.mdb" 'SELECT count(*) FROM kel_original WHERE ID NOT IN (SELECT ID FROM "ログ")')
[ "$orphans" -eq 0 ] || fail "$orphans originals without a record"
mkdir -p "$work/kept"
"$cli" export "$work/crashed.mdb" --format eml --out "$work/kept" 2>/dev/null
(cd "$work/source" && sha256sum -- *) | awk '{ print $1 }' | sort -u >"$work/source.sha"
foreign=$( (cd "$work/kept" && sha256sum -- *) | awk '{ print $1 }' | sort | join -v 1 - "$work/source.sha" | wc -l)
[ "$foreign" -eq 0 ] || fail "$foreign originals differ from every generated file"

left=$(find "$work/transfer" -type f | wc -l)
again=$("$cli" import --data "$work/crashed.mdb" --transfer "$work/transfer" | tail -n 1)
[ "$again" = "登録 : 0　重複 : $left　エラー : 0" ] || fail "files left behind are not all stored mails: $again ($left files)"
for f in "$work/transfer"/*; do
  [ -e "$f" ] || continue
  cmp -s "$f" "$work/source/$(basename "$f")" || fail "file $(basename "$f") changed"
done

echo "crash_test: passed: $records records, each mail once with its original, integrity ok, $left files left" \
  "(all stored duplicates)"
