#!/usr/bin/env bash
# A whole `kelkel-cli search` process on small archives of real mail, timed with hyperfine:
#  1. the shared corpus's mails (every mail file, not the legacy archives) imported into a fresh
#     data file from a transfer folder;
#  2. the same records seven times over (a copy of each with its subject numbered), about 7,500.
# For each file: searches that leave the marks as they are (the same search again) and searches
# that follow one with other hits (every mark of the earlier hits changes). The first search of
# each file builds the word index when the file is large enough for it (timed apart).
#
#   BUILD_DIR=build bash bench/small_archive_search.sh [CORPUS] [RUNS]
#
# Needs hyperfine and sqlite3 (scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=${1:-../shared/corpus}
runs=${2:-30}
build=${BUILD_DIR:-build}
cli="$(realpath "$build/kelkel-cli")"
for tool in "$cli" "$build/Kel.org"; do
  [ -e "$tool" ] || { echo "small_archive_search: $tool is missing (build kelkel-cli)" >&2; exit 2; }
done
for tool in hyperfine sqlite3; do
  command -v "$tool" >/dev/null || { echo "small_archive_search: $tool is missing" >&2; exit 2; }
done
[ -d "$corpus" ] || { echo "small_archive_search: no corpus at $corpus" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-small-search-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KELKEL_HOME="$work/home"
mkdir -p "$KELKEL_HOME" "$work/transfer"

n=0
while IFS= read -r -d '' f; do
  n=$((n + 1))
  cp "$f" "$work/transfer/$n.eml"
done < <(find "$corpus" -type f ! -path '*/jet/*' ! -name 'INDEX.tsv' ! -name '*.md' ! -name '*.txt' \
           ! -name 'LICENSE*' ! -name 'COPYING*' -print0)
cp "$build/Kel.org" "$work/real.mdb"
"$cli" import --data "$work/real.mdb" --transfer "$work/transfer" --keep-originals no 2>/dev/null | tail -n 1
cp "$work/real.mdb" "$work/real7.mdb"
last=$(sqlite3 "$work/real.mdb" 'SELECT max(ID) FROM ログ')
for i in 1 2 3 4 5 6; do
  sqlite3 "$work/real7.mdb" "INSERT INTO ログ (差出人, 日時, 宛先, ＣＣ, 件名, 内容, Flg, formatno)
    SELECT 差出人, 日時, 宛先, ＣＣ, 件名 || ' #$i', 内容, 0, formatno FROM ログ WHERE ID <= $last"
done

printf '%s cores, load average %s (a shared machine)\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
mean_ms() { python3 -c "import json,sys; print('%.1f' % (json.load(open(sys.argv[1]))['results'][0]['mean'] * 1000))" "$1"; }

for file in real real7; do
  data="$work/$file.mdb"
  records=$(sqlite3 "$data" 'SELECT count(*) FROM ログ')
  echo "== $file.mdb: $records records, $(stat -c %s "$data") bytes"
  t0=$(date +%s.%N)
  "$cli" search --data "$data" --and 件名=zzzzqqq >/dev/null
  t1=$(date +%s.%N)
  printf 'first search (builds the index when the file is large enough): %s ms; now %s bytes\n' \
    "$(python3 -c "print('%.0f' % (($t1 - $t0) * 1000))")" "$(stat -c %s "$data")"
  for terms in "--and 内容=the" "--and 内容=会議" "--and 件名=Re" "--and 内容=お問い合わせ" "--and --case 内容=Subject" \
               "--and 差出人=example" "--or 内容=お問い合わせ 件名=Re"; do
    # shellcheck disable=SC2086
    hyperfine -N -w 3 -r "$runs" --export-json "$work/same.json" "$cli search --data $data $terms" >/dev/null 2>&1
    hyperfine -N -w 2 -r "$runs" --export-json "$work/changed.json" \
      --prepare "$cli search --data $data --and 件名=zzzzqqq" "$cli search --data $data $terms" >/dev/null 2>&1
    printf '%-40s same marks %6s ms   marks changed %6s ms\n' "$terms" "$(mean_ms "$work/same.json")" \
      "$(mean_ms "$work/changed.json")"
  done
done
