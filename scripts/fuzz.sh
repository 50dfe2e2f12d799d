#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/*_fuzz.cpp) and every module file with
# clang, AddressSanitizer and UndefinedBehaviorSanitizer into build-fuzz/
# (preset "fuzz"), then fuzzes each target for a bounded time, starting from
# its seed corpus in fuzz/corpus/<name>/. Any finding fails the run; the input that caused it
# is left in build-fuzz/artifacts/.
#
#   scripts/fuzz.sh [SECONDS_PER_TARGET [TARGET...]]   (default: 60, all)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh

seconds=${1:-60}
shift || true

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"${JOBS:-$(nproc)}"
source scripts/sanitizer-options.sh

targets=("$@")
if ((${#targets[@]} == 0)); then
  for source in fuzz/*_fuzz.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
fi

mkdir -p build-fuzz/artifacts
for target in "${targets[@]}"; do
  name=${target%_fuzz}
  work=build-fuzz/corpus/$name
  mkdir -p "$work"
  seeds=()
  [ -d "fuzz/corpus/$name" ] && seeds+=("fuzz/corpus/$name")
  echo "== fuzzing $target for ${seconds}s"
  log=build-fuzz/$target.log
  status=0
  "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$target-" \
    "$work" "${seeds[@]}" >"$log" 2>&1 || status=$?
  # The progress lines are many; keep the summary and any report.
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse)' "$log" || true
  if [ "$status" -ne 0 ]; then
    echo "fuzz target $target found a fault (exit $status); see $log"
    exit 1
  fi
done
