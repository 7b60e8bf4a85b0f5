#!/usr/bin/env bash
# The cost of keeping the original of every imported mail, and the speed of the mail export:
#
#   bash bench/originals_bench.sh [COUNT] [EXPORT_COUNT] [CORPUS] [BIG_MB]
#
#  1. COUNT (default 20000) MIME mails made by mailgen_bench, imported with
#     `kelkel-cli import --keep-originals yes` and `no` into fresh data files from a transfer
#     folder, from one mbox file and from a maildir holding the same mails: mails per second and
#     the peak resident memory of the import.
#  2. The shared corpus (default ../shared/corpus; its mail files, not the legacy archives) imported
#     with the originals kept: the stored (packed) bytes of the table kel_original against the raw
#     size of the mails, for all mails, those with attachments ("filename" or "name=" in the file)
#     and those without.
#  3. EXPORT_COUNT (default 100000) generated mails imported with their originals, then exported
#     with `kelkel-cli export --format mbox`: mails per second.
#  4. The corpus data file exported with `--format eml`: every exported file byte-equal to one of
#     the corpus files (cmp against the file it was imported from, found by its content hash); then
#     exported with `--format mbox` and that mbox imported into a new data file: the records of both
#     files compared field by field (`export --format tsv`).
#  6. The whole corpus (its duplicates too, in further data files) through
#     tests/originals/attachments_vs_python.py: every original exported byte-equal to its mail
#     file, the mbox round trip of every data file, and every attachment against Python's email
#     package.
#  5. With BIG_MB > 0 (default 2048): an mbox of BIG_MB megabytes (the generated mails, a 1 MB
#     attachment after every 20th) and one of a tenth of that size imported with the originals
#     kept under /usr/bin/time: the peak resident memory must not grow with the file.
# Uses $BUILD_DIR (default build/) and a scratch folder under /tmp, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
export_count=${2:-100000}
corpus=${3:-../shared/corpus}
big_mb=${4:-2048}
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

import_source() {  # $1 data file, $2 --mbox FILE | --maildir DIR, $3 the path, $4 yes|no; prints seconds and peak kB
  local t0 t1
  sync
  t0=$(now)
  /usr/bin/time -f "%M" -o "$work/rss" "$cli" import --data "$1" "$2" "$3" --keep-originals "$4" >"$work/out" \
    2>/dev/null || true
  t1=$(now)
  echo "$(calc "$t1 - $t0") $(cat "$work/rss")"
}

# The generated mails as one mbox (an envelope before each, body lines "From " quoted as the
# mboxrd way) and as a maildir (every mail a file of cur/).
write_mbox() {  # $1 source folder, $2 mbox file
  python3 - "$1" "$2" <<'PY'
import os, re, sys
src, out = sys.argv[1], sys.argv[2]
with open(out, 'wb') as f:
    for name in sorted(os.listdir(src)):
        data = open(os.path.join(src, name), 'rb').read()
        data = re.sub(rb'(?m)^(>*From )', rb'>\1', data)
        f.write(b'From mailgen@example.jp Mon Jan  1 00:00:00 2024\n' + data)
        if not data.endswith(b'\n'):
            f.write(b'\n')
        f.write(b'\n')
PY
}

echo "== 1. import of $count generated MIME mails"
"$gen" --out "$work/source" --count "$count" --duplicates 0 >/dev/null
write_mbox "$work/source" "$work/source.mbox"
mkdir -p "$work/maildir/cur" "$work/maildir/new" "$work/maildir/tmp"
n=0
for f in "$work/source"/*; do n=$((n + 1)); cp "$f" "$work/maildir/cur/$n.kelkel:2,S"; done
printf '%-8s %-4s %8s %14s %10s %12s  %s\n' source kept time speed peak_rss file counts
for keep in no yes; do
  fresh "$work/import-$keep.mdb"
  s=$(import_folder "$work/import-$keep.mdb" "$work/source" "$keep")
  printf '%-8s %-4s %8.2f s %8.0f mails/s %10s %12s  %s\n' folder "$keep" "$s" "$(calc "$count / $s")" "-" \
    "$(stat -c %s "$work/import-$keep.mdb")" "$(tail -n 1 "$work/out")"
  for kind in mbox maildir; do
    fresh "$work/import-$kind-$keep.mdb"
    path=$([ "$kind" = mbox ] && echo "$work/source.mbox" || echo "$work/maildir")
    read -r s rss < <(import_source "$work/import-$kind-$keep.mdb" "--$kind" "$path" "$keep")
    printf '%-8s %-4s %8.2f s %8.0f mails/s %7.1f MB %12s  %s\n' "$kind" "$keep" "$s" "$(calc "$count / $s")" \
      "$(calc "$rss / 1024")" "$(stat -c %s "$work/import-$kind-$keep.mdb")" "$(tail -n 1 "$work/out")"
    rm -f "$work/import-$kind-$keep.mdb"
  done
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
  "$cli" export "$work/corpus-all.mdb" --format mbox --out "$work/corpus.mbox" 2>"$work/export.err"
  fresh "$work/corpus-again.mdb"
  "$cli" import --data "$work/corpus-again.mdb" --mbox "$work/corpus.mbox" --keep-originals yes >"$work/out" 2>/dev/null || true
  printf 'mbox of the corpus data file (%s) imported into a new data file: %s\n' "$(cat "$work/export.err")" \
    "$(tail -n 1 "$work/out")"
  # The records of both files, ID aside (the new file numbers them in the order of the mbox).
  "$cli" export "$work/corpus-all.mdb" --format tsv | cut -f2- >"$work/first.tsv"
  "$cli" export "$work/corpus-again.mdb" --format tsv | cut -f2- >"$work/again.tsv"
  if cmp -s "$work/first.tsv" "$work/again.tsv"; then
    printf 'records equal: %s of %s\n' "$(($(wc -l <"$work/again.tsv") - 1))" "$(($(wc -l <"$work/first.tsv") - 1))"
  else
    printf 'records differ: %s lines of %s\n' "$(diff "$work/first.tsv" "$work/again.tsv" | grep -c '^>')" \
      "$(wc -l <"$work/first.tsv")"
  fi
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

if [ -d "$corpus" ]; then
  echo "== 6. the whole corpus: originals, mbox round trip and attachments against Python's email package"
  python3 tests/originals/attachments_vs_python.py "$cli" "$build/Kel.org" "$corpus" || true
fi

if [ "$big_mb" -gt 0 ]; then
  echo "== 5. peak memory of the mbox import with the originals kept"
  write_big_mbox() {  # $1 size in MB, $2 mbox file
    python3 - "$work/source" "$2" "$1" <<'PY'
import base64, os, re, sys
src, out, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = sorted(os.listdir(src))
blob = base64.encodebytes(os.urandom(768 * 1024))  # about 1 MB of Base64
limit, n = mb << 20, 0
with open(out, 'wb') as f:
    while f.tell() < limit:
        data = open(os.path.join(src, names[n % len(names)]), 'rb').read().replace(b'\r\n', b'\n')
        data = re.sub(rb'(?m)^(>*From )', rb'>\1', data)
        # Distinct mails all through: the n-th copy of a mail gets its own subject.
        data = re.sub(rb'(?m)^Subject: ', b'Subject: [%d] ' % n, data, count=1)
        if n % 20 == 0:
            head, _, body = data.partition(b'\n\n')
            head = re.sub(rb'(?mi)^content-(type|transfer-encoding):.*\n', b'', head)
            data = (head + b'\nContent-Type: multipart/mixed; boundary="b%d"\n\n--b%d\n' % (n, n) +
                    b'Content-Type: text/plain; charset=ISO-2022-JP\n\n' + body + b'\n--b%d\n' % n +
                    b'Content-Type: application/octet-stream; name="big%d.bin"\n' % n +
                    b'Content-Transfer-Encoding: base64\n\n' + blob + b'--b%d--\n' % n)
        f.write(b'From mailgen@example.jp Mon Jan  1 00:00:00 2024\n' + data + b'\n')
        n += 1
print('%d messages, %d bytes' % (n, os.path.getsize(out)))
PY
  }
  for mb in $((big_mb / 10)) "$big_mb"; do
    made=$(write_big_mbox "$mb" "$work/big.mbox")
    fresh "$work/big.mdb"
    read -r s rss < <(import_source "$work/big.mdb" --mbox "$work/big.mbox" yes)
    printf '%5d MB mbox (%s): %8.1f s %8.0f mails/s, peak RSS %7.1f MB, data file %s bytes  %s\n' "$mb" "$made" "$s" \
      "$(calc "$(echo "$made" | cut -d' ' -f1) / $s")" "$(calc "$rss / 1024")" "$(stat -c %s "$work/big.mdb")" \
      "$(tail -n 1 "$work/out")"
    rm -f "$work/big.mbox" "$work/big.mdb"
  done
fi
