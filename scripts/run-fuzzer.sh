#!/usr/bin/env bash
# Runs one fuzzer over its kept cases, then for a bounded time. A crash leaves its input in
# the corpus folder as a regression case and fails the test.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$corpus"/. "$work"/
"$fuzzer" -max_total_time="$seconds" -max_len=4096 -artifact_prefix="$corpus/crash-" \
  -print_final_stats=0 "$work" 2>&1 | tail -5
