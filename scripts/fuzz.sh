#!/usr/bin/env bash
# Builds one libFuzzer target (clang, ASan + UBSan) into build-fuzz/ and runs it:
#   scripts/fuzz.sh TARGET [SECONDS]        e.g. scripts/fuzz.sh jcode_jis_fuzz 600
# The kept inputs in fuzz/regressions/TARGET/ run first; new crash inputs are written there.
# fuzz/TARGET.dict, when present, is the fuzzer's dictionary.
# The growing corpus lives in fuzz/corpus-work/TARGET/ (not committed). Extra arguments after
# SECONDS go to the fuzzer (e.g. -jobs=1 -print_final_stats=1).
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS] [FUZZER ARGS...]}
seconds=${2:-600}
shift $(( $# >= 2 ? 2 : 1 ))
KEL_WITH_FUZZ=1 bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DKEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j2 --target "$target"
mkdir -p "fuzz/corpus-work/$target" "fuzz/regressions/$target"
dict=()
if [ -f "fuzz/$target.dict" ]; then dict=(-dict="fuzz/$target.dict"); fi
# -timeout catches a unit that runs for seconds: every conversion must be linear.
exec build-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="fuzz/regressions/$target/" "${dict[@]}" "$@" "fuzz/corpus-work/$target" "fuzz/regressions/$target"
