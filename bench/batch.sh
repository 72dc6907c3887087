#!/usr/bin/env bash
# Times msgview over a batch of generated notes, one job against all cores.
#
#   bench/batch.sh [-b BUILD] [-n COUNT] [-j JOBS] [-r RUNS] [-s STORAGE]
#
#   -b BUILD    build folder holding cli/msgview and tools/msgfixture/msgfixture
#               (default build/bench, else build/default)
#   -n COUNT    messages to generate (default 2000)
#   -j JOBS     jobs of the parallel run (default: the number of cores)
#   -r RUNS     timed runs of each; the fastest counts (default 3)
#   -s STORAGE  msgview --storage: cfb (default) or gsf
#
# The messages are written by the fixture writer (msgfixture), each a note
# with recipients, a flag, a category list and a body of a few KiB that
# differs from message to message. They are read once before timing, so the
# runs work from the page cache. Prints messages per second for -j 1 and
# -j JOBS and the scaling ratio; the target is a ratio of at least 0.7 * JOBS.
# The same for standard output into /dev/null follows: the difference is what
# creating and renaming the files of -o costs. Last, what the machine gives:
# `jobs` separate single-job processes over shards of the same messages.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=""
count=2000
jobs="$(nproc 2>/dev/null || echo 2)"
runs=3
storage=cfb
while getopts "b:n:j:r:s:h" option; do
  case "$option" in
    b) build="$OPTARG" ;;
    n) count="$OPTARG" ;;
    j) jobs="$OPTARG" ;;
    r) runs="$OPTARG" ;;
    s) storage="$OPTARG" ;;
    *) sed -n '2,17s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
build="$(bench_build "$root" "$build" batch.sh)"
msgview="$build/cli/msgview"
fixture="$build/tools/msgfixture/msgfixture"
for tool in "$msgview" "$fixture"; do
  if [ ! -x "$tool" ]; then
    echo "batch.sh: $tool is not built (cmake --preset bench && cmake --build build/bench)" >&2
    exit 1
  fi
done

work="$(mktemp -d "${TMPDIR:-/tmp}/msgfilter-batch-XXXXXX")"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/desc" "$work/msg"

# The descriptions: the same shape, different words and lengths.
words=(report figures meeting budget schedule draft final review invoice agenda
       customer project quarterly attached update notes team Thursday)
for ((i = 0; i < count; i++)); do
  {
    echo "class IPM.Note"
    echo "string 0E04001E Ann Smith; Bob Jones"
    echo "string 0E03001E Carol White"
    echo "string 0037001E ${words[i % 18]} ${words[(i / 18) % 18]} $i"
    echo "int 00170003 $((i % 3))"
    echo "int 00360003 0"
    echo "string 800A001E Follow up"
    echo "list 8009101E"
    echo "value ${words[(i + 3) % 18]}"
    echo "value ${words[(i + 7) % 18]}"
    echo "string 1000001E <<END"
    for ((line = 0; line < 20 + i % 40; line++)); do
      echo "Line $line of message $i: the ${words[(i + line) % 18]} and the ${words[(i * 7 + line) % 18]}	are ${words[line % 18]}."
    done
    echo "END"
    echo "recipient to Ann Smith <ann.smith@example.com>"
    echo "recipient to Bob Jones <bob.jones@example.com>"
    echo "recipient cc Carol White <carol.white@example.com>"
  } >"$work/desc/m$i.txt"
done
(cd "$work/desc" && ls) | sed 's/\.txt$//' |
  xargs -P "$jobs" -I{} "$fixture" "$work/desc/{}.txt" "$work/msg/{}.msg"

cat "$work"/msg/*.msg >/dev/null  # into the page cache
"$msgview" -q --storage "$storage" -o "$work/warm" -j "$jobs" "$work/msg" >/dev/null

# The fastest of `runs` runs of a command, in nanoseconds; each starts
# without an output folder.
best_of() {
  local best="" start end elapsed
  for ((run = 0; run < runs; run++)); do
    rm -rf "$work/out"
    start=$(date +%s%N)
    "$@"
    end=$(date +%s%N)
    elapsed=$((end - start))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$best"
}

# msgview with $1 jobs over $2; with $3 = stdout the output goes to /dev/null
# instead of the output folder.
render() {
  if [ "${3:-folder}" = stdout ]; then
    "$msgview" -q --storage "$storage" -j "$1" "$2" >/dev/null
  else
    "$msgview" -q --storage "$storage" -o "$work/out" -j "$1" "$2"
  fi
}

best_time() { best_of render "$1" "$work/msg" "${2:-folder}"; }

report() {
  awk -v n="$count" -v j="$jobs" -v s="$2" -v p="$3" -v what="$1" 'BEGIN {
    rate1 = n / (s / 1e9); rateN = n / (p / 1e9); ratio = rateN / rate1;
    printf "%s\n", what;
    printf "  -j 1:  %.3f s  %.0f messages/s\n", s / 1e9, rate1;
    printf "  -j %d: %.3f s  %.0f messages/s\n", j, p / 1e9, rateN;
    printf "  scaling: %.2f (target >= %.2f = 0.7 * %d): %s\n", ratio, 0.7 * j, j,
           (ratio >= 0.7 * j) ? "met" : "not met";
  }'
}

# What the machine itself gives: the same messages in `jobs` shards (hard
# links), each rendered by a separate `msgview -j 1` process, all at once,
# into /dev/null or into the one output folder. Nothing is shared between
# those processes but the machine (its cores, caches, memory and kernel, and
# with -o the folder and its lock), so their scaling is the ceiling for one
# process's -j.
(cd "$work/msg" && ls) | awk -v j="$jobs" -v dir="$work" '{ print > (dir "/shard." (NR % j)) }'
for ((shard = 0; shard < jobs; shard++)); do
  mkdir -p "$work/shards/$shard"
  if [ -s "$work/shard.$shard" ]; then
    (cd "$work/msg" && xargs ln -t "$work/shards/$shard" <"$work/shard.$shard")
  fi
done

# Every shard at once, each in its own single-job process.
render_shards() {
  local shard
  for ((shard = 0; shard < jobs; shard++)); do
    [ -s "$work/shard.$shard" ] || continue  # fewer messages than jobs
    render 1 "$work/shards/$shard" "$1" &
  done
  wait
}

best_shards() { best_of render_shards "$1"; }

# $1 what, $2 -j 1 time, $3 -j JOBS time, $4 the separate processes' time.
report_machine() {
  awk -v n="$count" -v j="$jobs" -v s="$2" -v p="$3" -v m="$4" -v what="$1" 'BEGIN {
    rate1 = n / (s / 1e9); rateN = n / (p / 1e9); rateM = n / (m / 1e9);
    printf "%s\n", what;
    printf "  %d processes: %.3f s  %.0f messages/s\n", j, m / 1e9, rateM;
    printf "  machine scaling (processes over -j 1): %.2f\n", rateM / rate1;
    printf "  -j %d over the processes: %.2f\n", j, rateN / rateM;
  }'
}

echo "messages: $count, storage $storage, best of $runs runs, $(nproc) cores"
folder1="$(best_time 1)"
folderN="$(best_time "$jobs")"
report "msgview -o DIR" "$folder1" "$folderN"
stdout1="$(best_time 1 stdout)"
stdoutN="$(best_time "$jobs" stdout)"
report "msgview > /dev/null" "$stdout1" "$stdoutN"
report_machine "separate msgview -j 1 processes, one shard each, > /dev/null" \
  "$stdout1" "$stdoutN" "$(best_shards stdout)"
report_machine "separate msgview -j 1 processes, one shard each, -o the same folder" \
  "$folder1" "$folderN" "$(best_shards folder)"
