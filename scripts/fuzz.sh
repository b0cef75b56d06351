#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time, starting from the seed
# corpus in fuzz/corpus (left untouched: new inputs go to a scratch folder).
# Fails on any crash, leak, sanitizer report, out-of-memory or time-out, and
# then shows the input that caused it; save it under fuzz/corpus/<target>/ as
# a regression case once it is fixed.
#
#   bash scripts/fuzz.sh [seconds per target, default 60] [fuzz build folder, default build-fuzz]
#
# The fuzz build: CXX=clang++ cmake -S . -B build-fuzz -DVL2DUMP_FUZZ=ON -DVL2DUMP_TESTS=OFF
set -euo pipefail
cd "$(dirname "$0")/.."

secondi="${1:-60}"
build="${2:-build-fuzz}"
lavoro="$(mktemp -d "${TMPDIR:-/tmp}/vl2dump-fuzz-XXXXXX")"
trap 'rm -rf "$lavoro"' EXIT

falliti=0
for bersaglio in dump insert roundtrip po; do
  mkdir -p "$lavoro/$bersaglio"
  log="$lavoro/$bersaglio.log"
  # Documents, text blocks and PO files as long as a real scene's (the
  # seeds have a few hundred KiB); a data file for the dump stays small.
  lunghezza=524288
  [ "$bersaglio" = dump ] && lunghezza=8192
  dizionario=()
  [ -f "fuzz/$bersaglio.dict" ] && dizionario=(-dict="fuzz/$bersaglio.dict")
  stato=0
  timeout --kill-after=30 $((secondi + 120)) \
    "$build/fuzz/fuzz_$bersaglio" -max_total_time="$secondi" -timeout=10 -rss_limit_mb=2048 -max_len="$lunghezza" \
    -print_final_stats=1 -artifact_prefix="$lavoro/$bersaglio-" "${dizionario[@]}" \
    "$lavoro/$bersaglio" "fuzz/corpus/$bersaglio" >"$log" 2>&1 || stato=$?
  esecuzioni="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$stato" -ne 0 ]; then
    falliti=1
    echo "fuzz_$bersaglio: FAILED (status $stato)"
    tail -n 60 "$log"
    for f in "$lavoro/$bersaglio"-*; do
      [ -e "$f" ] || continue
      echo "input $(basename "$f") (base64):"
      base64 -w 0 "$f"
      echo
    done
  else
    echo "fuzz_$bersaglio: ${esecuzioni:-?} inputs in ${secondi} s, no crash, leak, report or time-out"
  fi
done
exit "$falliti"
