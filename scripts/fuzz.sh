#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, ASan + UBSan) and runs one: scripts/fuzz.sh TARGET [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
KEL_WITH_FUZZ=1 bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DKEL_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
target=${1:?usage: scripts/fuzz.sh TARGET [SECONDS]}
seconds=${2:-600}
cmake --build build-fuzz -j"$(nproc)" --target "$target"
mkdir -p "fuzz/corpus-work/$target" "fuzz/regressions/$target"
build-fuzz/fuzz/"$target" -max_total_time="$seconds" -max_len=65536 -artifact_prefix="fuzz/regressions/$target/" \
  "fuzz/corpus-work/$target" "fuzz/regressions/$target"
