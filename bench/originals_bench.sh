#!/usr/bin/env bash
# The cost of keeping the original of every imported mail, and the speed of the mail export:
#
#   bash bench/originals_bench.sh [COUNT] [EXPORT_COUNT] [CORPUS]
#
#  1. COUNT (default 20000) MIME mails made by mailgen_bench, imported from a transfer folder with
#     `kelkel-cli import --keep-originals yes` and `no` into fresh data files: mails per second.
#  2. The shared corpus (default ../shared/corpus; its mail files, not the legacy archives) imported
#     with the originals kept: the stored (packed) bytes of the table kel_original against the raw
#     size of the mails, for all mails, those with attachments ("filename" or "name=" in the file)
#     and those without.
#  3. EXPORT_COUNT (default 100000) generated mails imported with their originals, then exported
#     with `kelkel-cli export --format mbox`: mails per second.
#  4. The corpus data file exported with `--format eml`: every exported file byte-equal to one of
#     the corpus files (cmp against the file it was imported from, found by its content hash).
# Uses $BUILD_DIR (default build/) and a scratch folder under /tmp, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
export_count=${2:-100000}
corpus=${3:-../shared/corpus}
build=${BUILD_DIR:-build}
cli="$(realpath "$build/kelkel-cli")"
gen="$build/bench/mailgen_bench"
for tool in "$cli" "$gen" "$build/Kel.org"; do
  [ -e "$tool" ] || { echo "originals_bench: $tool is missing (build kelkel-cli and mailgen_bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "originals_bench: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-originals-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KELKEL_HOME="$work/home"
mkdir -p "$KELKEL_HOME"

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }
fresh() { rm -f "$1"; cp "$build/Kel.org" "$1"; }

import_folder() {  # $1 data file, $2 source folder, $3 yes|no; prints the seconds
  rm -rf "$work/transfer"
  cp -r "$2" "$work/transfer"
  sync
  local t0 t1
  t0=$(now)
  "$cli" import --data "$1" --transfer "$work/transfer" --keep-originals "$3" >"$work/out" 2>/dev/null || true
  t1=$(now)
  calc "$t1 - $t0"
}

printf '%s cores, load average %s (a shared machine)\n' "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"

echo "== 1. import of $count generated MIME mails"
"$gen" --out "$work/source" --count "$count" --duplicates 0 >/dev/null
for keep in no yes; do
  fresh "$work/import-$keep.mdb"
  s=$(import_folder "$work/import-$keep.mdb" "$work/source" "$keep")
  printf 'originals kept: %-3s %8.2f s %8.0f mails/s  %s  file %s bytes\n' "$keep" "$s" "$(calc "$count / $s")" \
    "$(tail -n 1 "$work/out")" "$(stat -c %s "$work/import-$keep.mdb")"
done

if [ -d "$corpus" ]; then
  echo "== 2. growth of the data file for the originals of the shared corpus"
  mkdir -p "$work/corpus-all" "$work/corpus-att" "$work/corpus-plain"
  n=0
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    cp "$f" "$work/corpus-all/$n.eml"
    if grep -qiE 'filename|name=' "$f"; then cp "$f" "$work/corpus-att/$n.eml"; else cp "$f" "$work/corpus-plain/$n.eml"; fi
  done < <(find "$corpus" -type f ! -path '*/jet/*' ! -name 'INDEX.tsv' ! -name '*.md' ! -name '*.txt' \
             ! -name 'LICENSE*' ! -name 'COPYING*' -print0)
  for set in all att plain; do
    fresh "$work/corpus-$set.mdb"
    import_folder "$work/corpus-$set.mdb" "$work/corpus-$set" yes >/dev/null
    sqlite3 "$work/corpus-$set.mdb" "SELECT '$set: ' || count(*) || ' originals, raw ' || sum(size) || ' bytes, stored ' ||
      sum(length(data)) || ' bytes (' || printf('%.3f', 1.0 * sum(length(data)) / sum(size)) || ' x raw), pages of the table ' ||
      (SELECT sum(pgsize) FROM dbstat WHERE name = 'kel_original') || ' bytes (' ||
      printf('%.3f', 1.0 * (SELECT sum(pgsize) FROM dbstat WHERE name = 'kel_original') / sum(size)) || ' x raw)'
      FROM kel_original"
  done

  echo "== 4. round trip of the corpus: exported .eml files against the corpus files"
  mkdir -p "$work/eml"
  "$cli" export "$work/corpus-all.mdb" --format eml --out "$work/eml" 2>"$work/export.err"
  cat "$work/export.err"
  (cd "$work/corpus-all" && sha256sum -- *.eml) | awk '{ print $1 }' | sort -u >"$work/corpus.sha"
  exported=$(ls "$work/eml" | wc -l)
  equal=$( (cd "$work/eml" && sha256sum -- *.eml) | awk '{ print $1 }' | sort | join - "$work/corpus.sha" | wc -l)
  printf '%s files exported, %s byte-equal to a corpus file\n' "$exported" "$equal"
fi

echo "== 3. export of $export_count mails to mbox"
"$gen" --out "$work/source-big" --count "$export_count" --duplicates 0 >/dev/null
fresh "$work/export.mdb"
import_folder "$work/export.mdb" "$work/source-big" yes >/dev/null
tail -n 1 "$work/out"
sync
t0=$(now)
"$cli" export "$work/export.mdb" --format mbox --out "$work/out.mbox" 2>"$work/export.err"
t1=$(now)
printf 'export: %8.2f s %8.0f mails/s, %s bytes  (%s)\n' "$(calc "$t1 - $t0")" "$(calc "$export_count / ($t1 - $t0)")" \
  "$(stat -c %s "$work/out.mbox")" "$(cat "$work/export.err")"
