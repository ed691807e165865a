#!/bin/sh
# Runs fuzz targets side by side, each for the given number of seconds, on a
# working corpus under the build directory seeded from fuzz/corpus/<target>.
#
#   fuzz/run_fuzzers.sh BUILD_DIR SECONDS [TARGET...]
#
# Each target's log, working corpus and any crash input end up in
# BUILD_DIR/fuzz-runs/<target>/. The summary printed at the end gives the
# figures of each run.
set -u
build=$(cd "$1" && pwd)
seconds=$2
shift 2
source_dir=$(cd "$(dirname "$0")" && pwd)
targets=${*:-"settings pcboarddat conference dirconvert reflow userxfer expiration archive arc arj lzh zip_implode zip_legacy"}

# Crash on the first undefined behaviour instead of printing and going on.
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export ASAN_OPTIONS=detect_leaks=1

for target in $targets; do
  run="$build/fuzz-runs/$target"
  mkdir -p "$run/corpus"
  case $target in
    dirconvert|userxfer|pcboarddat) max_len=16384 ;;
    archive|arc|arj|lzh|zip_implode|zip_legacy) max_len=65536 ;;
    *) max_len=4096 ;;
  esac
  # The archive reader is seeded with the real uploads as well.
  seeds="$source_dir/corpus/$target"
  [ "$target" = archive ] && seeds="$seeds $source_dir/../testdata/realdata/archives"
  (cd "$run" && "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -max_len="$max_len" \
     -timeout=30 -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$run/" \
     "$run/corpus" $seeds </dev/null >"$run/log" 2>&1; \
   echo "exit $?" >>"$run/log") &
done
wait

for target in $targets; do
  run="$build/fuzz-runs/$target"
  echo "== $target: $(tail -n 1 "$run/log")"
  grep -E "^#[0-9]+\s+DONE|^stat::|ERROR|invariant|SUMMARY" "$run/log" | head -n 12
  echo "corpus files: $(ls "$run/corpus" | wc -l)"
done
