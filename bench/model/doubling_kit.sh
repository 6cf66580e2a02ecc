#!/usr/bin/env bash
# Makes a copy of the demo kit whose "falvane/l_airframe.mod" (loaded on the
# first screen) links twice to "d1", "d1.mod" twice to "d2", and so on down
# to a last file with one triangle: a few hundred bytes that would unfold into
# 2^(LEVELS + 1) - 1 models. With --run it then starts the program on that
# copy under a virtual X display, lets it exit once the first screen's models
# are loaded (TESSARY_EXIT_AFTER_LOAD), and prints the elapsed time and the
# peak memory.
# Usage: bench/model/doubling_kit.sh LEVELS DEST [--run]
# (run from the worktree after scripts/setup; DEST is replaced).
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/model/kit_probe.sh
levels="${1:?levels}"
dest="${2:?destination folder}"
probe_copy "$dest"
parts="$kit_folder"
link() { printf 'child %s 0 0 0 1 1 1 x0 y0 z0\n' "$1"; }
{ link d1; link d1; } >"$parts/l_airframe.mod"
for ((level = 1; level < levels; level++)); do
    { link "d$((level + 1))"; link "d$((level + 1))"; } >"$parts/d$level.mod"
done
printf 'points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer skin 1 1 1 singlesided\ntriangles\n0 1 2 3\n' \
    >"$parts/d$levels.mod"
echo "Kit with $levels doubling levels in $dest ($(cat "$parts"/d*.mod "$parts/l_airframe.mod" | wc -c) bytes of model files)"

[ "${3:-}" = "--run" ] || exit 0
probe_run "$dest"
