#!/usr/bin/env bash
# Times msgview -f eml against the Perl converter (Email::Outlook::Message,
# the library behind msgconvert) on the same messages, in one run.
#
#   bench/eml.sh [-b BUILD] [-r REPEAT] [FILE...]
#
#   -b BUILD    build folder holding cli/msgview (default build/bench, else
#               build/default)
#   -r REPEAT   how often each message is converted (default 20)
#   FILE...     the messages (default: every .msg of the corpus)
#
# msgview runs with -j 1 over the files repeated REPEAT times
# (--files-from), its output into /dev/null; the converter runs
# bench/peers/msgconvert.pl, which builds the MIME text of each message
# REPEAT times. Prints both times per message and the ratio; the target is a
# ratio of at least 20. The files are read once before timing.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build=""
repeat=20
while getopts "b:r:h" option; do
  case "$option" in
    b) build="$OPTARG" ;;
    r) repeat="$OPTARG" ;;
    *) sed -n '2,16s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
# shellcheck source=bench/lib.sh
. "$root/bench/lib.sh"
build="$(bench_build "$root" "$build" eml.sh)"
msgview="$build/cli/msgview"
if ! perl -MEmail::Outlook::Message -e 1 2>/dev/null; then
  echo "eml.sh: Email::Outlook::Message is missing (Debian: libemail-outlook-message-perl)" >&2
  exit 1
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  mapfile -t files < <(find -L "$root/../shared/corpus" -iname '*.msg' -type f | sort)
fi
if [ ${#files[@]} -eq 0 ]; then
  echo "eml.sh: no messages (give FILEs, or put the corpus at ../shared/corpus)" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for ((i = 0; i < repeat; ++i)); do printf '%s\n' "${files[@]}"; done >"$work/list"
cat "${files[@]}" >/dev/null

messages=$((repeat * ${#files[@]}))
start=$(date +%s%N)
"$msgview" -f eml -j 1 -q --files-from "$work/list" >/dev/null || true
end=$(date +%s%N)
ours=$(awk -v ns=$((end - start)) -v n="$messages" 'BEGIN { printf "%.1f", ns / 1000 / n }')
echo "msgview -f eml -j 1 $ours us/message ($messages messages)"
theirs_line="$(perl "$root/bench/peers/msgconvert.pl" "$repeat" "${files[@]}")"
echo "$theirs_line"
theirs=$(awk '{ print $2 }' <<<"$theirs_line")
awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "ratio %.1f (target: at least 20)\n", a / b }'
