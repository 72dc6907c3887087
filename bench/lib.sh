# shellcheck shell=bash
# Shared by the timing scripts of bench/: sourced, never run.

# The build folder holding cli/msgview: `given` when set, else the first of
# build/bench and build/default under `root` that has one. Exits, naming the
# script, when msgview is not built there.
bench_build() {
  local root="$1" build="$2" script="$3" candidate
  if [ -z "$build" ]; then
    for candidate in "$root/build/bench" "$root/build/default"; do
      if [ -x "$candidate/cli/msgview" ]; then build="$candidate"; break; fi
    done
  fi
  if [ ! -x "$build/cli/msgview" ]; then
    echo "$script: ${build:-$root/build/bench}/cli/msgview is not built" \
      "(cmake --preset bench && cmake --build build/bench)" >&2
    exit 1
  fi
  echo "$build"
}
