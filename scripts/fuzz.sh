#!/usr/bin/env bash
# Fuzzes one target for a given time:  bash scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET is fuzz_locator or fuzz_settings.
# Installs clang and its fuzzer runtime when missing, builds build-fuzz (clang,
# libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs the target
# at low priority on the committed seeds. Inputs it finds go to
# build-fuzz/fuzz-work/TARGET, a crashing input to build-fuzz/fuzz-artifacts/TARGET/;
# a crash found this way belongs in fuzz/corpus/TARGET once it is understood.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  echo "usage: $0 TARGET SECONDS [libFuzzer options...]" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2

FONDREST_WITH_FUZZ=1 bash scripts/install-deps.sh

build=build-fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DFONDREST_FUZZ=ON -DFONDREST_TESTS=OFF -DFONDREST_WERROR=ON
fi
nice -n 10 cmake --build "$build" --target "$target" -- -j2

work="$build/fuzz-work/$target"
artifacts="$build/fuzz-artifacts/$target"
mkdir -p "$work" "$artifacts"
echo "Fuzzing $target for $seconds s (working corpus $work, seeds fuzz/corpus/$target)"
# Settings files get longer inputs: lines longer than the reader's pieces.
max_len=4096
[ "$target" = fuzz_settings ] && max_len=20000
nice -n 10 "$build/fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$work" "fuzz/corpus/$target"
