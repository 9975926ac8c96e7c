#!/usr/bin/env bash
# Runs every fuzz target of a build for a while, each starting from its seed
# corpus in the repository; what the fuzzer finds goes to a scratch folder.
#   fuzz/run.sh [BUILD_DIR] [SECONDS]      (defaults: build/asan, 60)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build/asan}
seconds=${2:-60}
seeds_of() {
  case "$1" in
    fuzz_resource) echo "$root/fuzz/corpus/resource" ;;
    fuzz_online) echo "$root/tests/fixtures/online" ;;
    fuzz_update) echo "$root/fuzz/corpus/update" ;;
    fuzz_notice) echo "$root/fuzz/corpus/notice" ;;
    fuzz_crawl) echo "$root/tests/fixtures/crawl" ;;
    fuzz_tickets) echo "$root/tests/fixtures/online-current $root/tests/fixtures/online" ;;
  esac
}
for f in "$build"/fuzz/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  scratch=$(mktemp -d)
  log="$scratch.log"
  echo "== $name"
  if ! "$f" -max_total_time="$seconds" -rss_limit_mb=4096 -print_final_stats=0 "$scratch" $(seeds_of "$name") >"$log" 2>&1; then
    tail -n 40 "$log"
    rm -rf "$scratch" "$log"
    exit 1
  fi
  # What the run saw: its coverage counters, the seed files it read, how it ended.
  grep -E '^INFO: Loaded [0-9]+ module|^INFO: seed corpus' "$log" || true
  tail -n 2 "$log"
  rm -rf "$scratch" "$log"
done
