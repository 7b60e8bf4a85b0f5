#!/usr/bin/env bash
# Import speed of the MIME reading side by side with the JIS reading, from a transfer folder and
# from an mbox file, and the peak memory of an mbox import of about 2 GB:
#
#   bash bench/compare_mime.sh [COUNT] [BIG_MB] [SEED]
#
# COUNT mails (default 20000, every one distinct) are made by mailgen_bench; the same mails are
# written into one mbox file (envelope lines, "From " lines of the bodies quoted). Each of the four
# runs imports them with `kelkel-cli import` into a fresh data file, with the template's formats
# set to one reading ("コード変換" 'MIME' or 'ＪＩＳ->Ｓｊｉｓ'), and prints mails per second and peak
# resident memory. With BIG_MB > 0 (default 2048) an mbox of that size is then written (the
# generated mails with a 1 MB attachment after every 20th mail), imported with the MIME reading
# under /usr/bin/time -v, and deleted. Uses $BUILD_DIR (default build/) and a scratch folder
# under /tmp, removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."

count=${1:-20000}
big_mb=${2:-2048}
seed=${3:-1}
build=${BUILD_DIR:-build}
cli="$(realpath "$build/kelkel-cli")"
gen="$build/bench/mailgen_bench"
for tool in "$cli" "$gen" "$build/Kel.org"; do
  [ -e "$tool" ] || { echo "compare_mime: $tool is missing (build kelkel-cli and mailgen_bench)" >&2; exit 2; }
done
command -v sqlite3 >/dev/null || { echo "compare_mime: sqlite3 is missing" >&2; exit 2; }

work=$(mktemp -d /tmp/kelkel-mime-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$gen" --out "$work/source" --count "$count" --seed "$seed" --duplicates 0 >/dev/null
# The mbox of the same mails: an envelope before each, body lines "From " quoted as ">From ".
python3 - "$work/source" "$work/mails.mbox" <<'PY'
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

# One program folder per reading: a copy of kelkel-cli beside the template (which the program
# looks up beside itself) with the formats set to that reading.
for reading in MIME JIS; do
  mkdir -p "$work/home-$reading"
  cp "$build/Kel.org" "$cli" "$work/home-$reading/"
  value=$([ "$reading" = MIME ] && echo 'MIME' || echo 'ＪＩＳ->Ｓｊｉｓ')
  sqlite3 "$work/home-$reading/Kel.org" "UPDATE \"format\" SET \"コード変換\" = '$value' WHERE \"file\" IN ('eml', 'txt')"
done

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.2f\", $1 }"; }

run() {  # $1 reading, $2 source kind (folder|mbox)
  local home="$work/home-$1" data="$work/data.mdb" args
  rm -f "$data"
  KELKEL_HOME="$home" "$home/kelkel-cli" new "$data" >/dev/null
  if [ "$2" = folder ]; then
    rm -rf "$work/transfer"
    cp -r "$work/source" "$work/transfer"
    args=(--transfer "$work/transfer")
  else
    args=(--mbox "$work/mails.mbox")
  fi
  sync
  local t0 t1
  t0=$(now)
  KELKEL_HOME="$home" /usr/bin/time -f "%M" -o "$work/rss" "$home/kelkel-cli" import --data "$data" "${args[@]}" \
    >"$work/out" || true
  t1=$(now)
  printf '%-5s %-7s %8.2f s %8.0f mails/s %7.1f MB   %s\n' "$1" "$2" "$(calc "$t1 - $t0")" \
    "$(calc "$count / ($t1 - $t0)")" "$(calc "$(cat "$work/rss") / 1024")" "$(tail -n 1 "$work/out")"
}

printf '%d mails, %d bytes; %s cores, load average %s (a shared machine)\n' "$count" \
  "$(du -sb "$work/source" | cut -f1)" "$(nproc)" "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-5s %-7s %10s %16s %10s   %s\n' read source time speed peak_rss counts
for source in folder mbox; do
  for reading in JIS MIME; do run "$reading" "$source"; done
done

if [ "$big_mb" -gt 0 ]; then
  python3 - "$work/source" "$work/big.mbox" "$big_mb" <<'PY'
import base64, os, re, sys
src, out, mb = sys.argv[1], sys.argv[2], int(sys.argv[3])
names = sorted(os.listdir(src))
blob = base64.encodebytes(os.urandom(768 * 1024))  # about 1 MB of Base64
limit, n = mb << 20, 0
with open(out, 'wb') as f:
    while f.tell() < limit:
        data = open(os.path.join(src, names[n % len(names)]), 'rb').read().replace(b'\r\n', b'\n')
        data = re.sub(rb'(?m)^(>*From )', rb'>\1', data)
        if n % 20 == 0:
            head, _, body = data.partition(b'\n\n')
            head = re.sub(rb'(?mi)^content-(type|transfer-encoding):.*\n', b'', head)
            data = (head + b'\nContent-Type: multipart/mixed; boundary="b%d"\n\n--b%d\n' % (n, n) +
                    b'Content-Type: text/plain; charset=ISO-2022-JP\n\n' + body + b'\n--b%d\n' % n +
                    b'Content-Type: application/octet-stream; name="big%d.bin"\n' % n +
                    b'Content-Transfer-Encoding: base64\n\n' + blob + b'--b%d--\n' % n)
        f.write(b'From mailgen@example.jp Mon Jan  1 00:00:00 2024\n' + data + b'\n')
        n += 1
print('big mbox: %d messages, %d bytes' % (n, os.path.getsize(out)))
PY
  rm -f "$work/data.mdb"
  KELKEL_HOME="$work/home-MIME" "$work/home-MIME/kelkel-cli" new "$work/data.mdb" >/dev/null
  t0=$(now)
  KELKEL_HOME="$work/home-MIME" /usr/bin/time -v "$work/home-MIME/kelkel-cli" import --data "$work/data.mdb" --mbox "$work/big.mbox" \
    >"$work/out" 2>"$work/time"
  t1=$(now)
  printf 'MIME  %d MB mbox: %.1f s, %s, peak RSS %s kB\n' "$big_mb" "$(calc "$t1 - $t0")" "$(tail -n 1 "$work/out")" \
    "$(awk -F': ' '/Maximum resident/ { print $2 }' "$work/time")"
  rm -f "$work/big.mbox"
fi
