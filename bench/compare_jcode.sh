#!/usr/bin/env bash
# Generates the 50 MB ISO-2022-JP mail-body sample (jcode_bench --write-mail-bodies) and times, side
# by side in one run, `kelkel-cli convert jis`, `iconv -f ISO-2022-JP -t CP932` and `nkf -s` on it
# (file in, Shift JIS bytes out to a file). Each tool runs RUNS times, interleaved; the best wall
# time and the best CPU time (user + system) count.
#   bash bench/compare_jcode.sh            (uses build/; BUILD_DIR=... RUNS=... to change)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
runs=${RUNS:-5}
for tool in "$build/kelkel-cli" "$build/bench/jcode_bench"; do
  [ -x "$tool" ] || { echo "compare_jcode: $tool is missing: build first (scripts/build.sh)" >&2; exit 2; }
done
command -v iconv >/dev/null && command -v nkf >/dev/null || { echo "compare_jcode: needs iconv and nkf" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/jcode_bench" --write-mail-bodies "$work/mail.jis" 50
bytes=$(stat -c %s "$work/mail.jis")

names=(kelkel-cli iconv nkf)
commands=("$build/kelkel-cli convert jis $work/mail.jis" "iconv -f ISO-2022-JP -t CP932 $work/mail.jis" "nkf -s $work/mail.jis")
declare -A best_wall best_cpu
TIMEFORMAT='%R %U %S'
for ((r = 0; r < runs; r++)); do
  for i in "${!names[@]}"; do
    name=${names[$i]}
    read -r wall user sys < <({ time ${commands[$i]} >"$work/$name.out"; } 2>&1)
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.3f", u + s }')
    if [ -z "${best_wall[$name]:-}" ] || awk -v a="$wall" -v b="${best_wall[$name]}" 'BEGIN { exit !(a < b) }'; then
      best_wall[$name]=$wall
    fi
    if [ -z "${best_cpu[$name]:-}" ] || awk -v a="$cpu" -v b="${best_cpu[$name]}" 'BEGIN { exit !(a < b) }'; then
      best_cpu[$name]=$cpu
    fi
  done
done

if cmp -s "$work/kelkel-cli.out" "$work/iconv.out"; then same="identical"; else same="DIFFERENT"; fi
echo "input: $bytes bytes of generated ISO-2022-JP mail bodies; $runs runs each, best times; $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-12s %10s %10s %12s %12s\n' tool wall_s cpu_s MB/s_wall MB/s_cpu
for name in "${names[@]}"; do
  awk -v n="$name" -v w="${best_wall[$name]}" -v c="${best_cpu[$name]}" -v b="$bytes" \
    'BEGIN { printf "%-12s %10.3f %10.3f %12.1f %12.1f\n", n, w, c, b / 1048576 / w, b / 1048576 / c }'
done
for other in iconv nkf; do
  awk -v o="$other" -v kw="${best_wall[kelkel-cli]}" -v kc="${best_cpu[kelkel-cli]}" \
    -v ow="${best_wall[$other]}" -v oc="${best_cpu[$other]}" \
    'BEGIN { printf "kelkel-cli vs %-6s %.2fx (wall)  %.2fx (cpu)\n", o, ow / kw, oc / kc }'
done
echo "kelkel-cli output vs iconv output: $same"
