#!/usr/bin/env bash
# The formatted body against the peer route, the corpus's messages repeated,
# each side in one process, runs taken in turn:
#   msgview -q -j 1 -f json (the json with "html": the RTF decompressed,
#     de-encapsulated or converted, the HTML sanitized)
#   node bench/peers/formatted.js: @kenjiuno/msgreader, then
#     @kenjiuno/decompressrtf, then rtf-stream-parser's deEncapsulateSync
#     with iconv-lite
#
#   bench/formatted.sh [-b BUILD] [-c CORPUS] [-r REPEAT] [-n RUNS] [-j JOBS]
#
#   -b BUILD    build folder holding cli/msgview (default build/bench, else
#               build/default)
#   -c CORPUS   folder of .msg files (default ../shared/corpus)
#   -r REPEAT   times each message is rendered in one run (default 100)
#   -n RUNS     runs of each side, in turn; the fastest counts (default 3)
#   -j JOBS     msgview's jobs in a second timing of the batch (default 8)
#
# Needs node and the peers (cd bench/peers && npm ci). Prints the time per
# message of each side and their ratios, one job and JOBS jobs; the target
# is at least 20.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=""
corpus="$root/../shared/corpus"
repeat=100
runs=3
jobs=8
while getopts "b:c:r:n:j:h" option; do
  case "$option" in
    b) build="$OPTARG" ;;
    c) corpus="$OPTARG" ;;
    r) repeat="$OPTARG" ;;
    n) runs="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    *) sed -n '2,21s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
build="$(bench_build "$root" "$build" formatted.sh)"
msgview="$build/cli/msgview"
if [ ! -d "$root/bench/peers/node_modules/rtf-stream-parser" ]; then
  echo "formatted.sh: the peers are not installed (cd bench/peers && npm ci)" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/msgfilter-formatted-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mapfile -d '' files < <(find "$corpus" -iname '*.msg' -print0 | sort -z)
if [ "${#files[@]}" -eq 0 ]; then
  echo "formatted.sh: no .msg files in $corpus" >&2
  exit 1
fi
for ((r = 0; r < repeat; r++)); do printf '%s\n' "${files[@]}"; done > "$work/list"
messages=$((repeat * ${#files[@]}))
cat "${files[@]}" > /dev/null

# Nanoseconds per message of msgview -j $1 over the list.
time_ours() {
  local start end
  start=$(date +%s%N)
  "$msgview" -q -j "$1" -f json --files-from "$work/list" > "$work/out.jsonl" || true
  end=$(date +%s%N)
  echo $(( (end - start) / messages ))
}
best_ours=""
best_jobs=""
best_peer=""
for ((run = 0; run < runs; run++)); do
  ours=$(( $(time_ours 1) / 1000 ))
  parallel=$(time_ours "$jobs")
  peer_line=$(cd "$root/bench/peers" && node formatted.js "$repeat" "${files[@]}")
  peer=$(echo "$peer_line" | sed -n 's/^peer \([0-9]*\)\..*/\1/p')
  if [ -z "$best_ours" ] || [ "$ours" -lt "$best_ours" ]; then best_ours=$ours; fi
  if [ -z "$best_peer" ] || [ "$peer" -lt "$best_peer" ]; then best_peer=$peer; fi
  if [ -z "$best_jobs" ] || [ "$parallel" -lt "$best_jobs" ]; then best_jobs=$parallel; fi
done
with_html=$(grep -c '"html": ' "$work/out.jsonl" || true)
echo "msgview -f json: $best_ours us/message ($messages messages, $with_html with \"html\")"
echo "$peer_line"
echo "peer route: $best_peer us/message"
echo "msgview -j $jobs -f json: $((best_jobs / 1000)).$(( (best_jobs % 1000) / 100 )) us/message"
awk -v a="$best_peer" -v b="$best_ours" -v c="$best_jobs" -v j="$jobs" 'BEGIN {
  printf "ratio, one job: %.1f; %d jobs: %.1f (target: at least 20)\n", a / (b > 0 ? b : 1), j,
         a * 1000 / (c > 0 ? c : 1) }'
