#!/usr/bin/env bash
# Rebuilds the sample messages from their descriptions:
#   examples/rebuild.sh [PATH-TO-msgfixture]
# Without an argument it builds msgfixture in build/default first.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tool="${1:-}"
if [ -z "$tool" ]; then
  root="$(dirname "$here")"
  cmake --preset default -S "$root" >/dev/null
  cmake --build "$root/build/default" --target msgfixture_cli >/dev/null
  tool="$root/build/default/tools/msgfixture/msgfixture"
fi
# The samples, and the browser page's warm-up message (web/warm-up).
for description in "$here"/*.txt "$here"/../web/warm-up/*.txt; do
  message="${description%.txt}.msg"
  "$tool" "$description" "$message"
  echo "wrote $message"
done
