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
levels="${1:?levels}"
dest="${2:?destination folder}"
kit="$PWD/build/kit"
program="$PWD/build/app/tessary"
[ -d "$kit/falvane" ] || { echo "No demo kit in $kit: run scripts/setup first"; exit 1; }

rm -rf "$dest"
cp -r "$kit" "$dest"
parts="$dest/falvane"
link() { printf 'child %s 0 0 0 1 1 1 x0 y0 z0\n' "$1"; }
{ link d1; link d1; } >"$parts/l_airframe.mod"
for ((level = 1; level < levels; level++)); do
    { link "d$((level + 1))"; link "d$((level + 1))"; } >"$parts/d$level.mod"
done
printf 'points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer skin 1 1 1 singlesided\ntriangles\n0 1 2 3\n' \
    >"$parts/d$levels.mod"
echo "Kit with $levels doubling levels in $dest ($(cat "$parts"/d*.mod "$parts/l_airframe.mod" | wc -c) bytes of model files)"

[ "${3:-}" = "--run" ] || exit 0
log="$(mktemp)"
headless="$PWD/scripts/headless"
cd "$dest"
TESSARY_EXIT_AFTER_LOAD=1 "$headless" --screen 1280x1024 /usr/bin/time -v "$program" >"$log" 2>&1 ||
    true
grep -E "Elapsed \(wall|Maximum resident|Exit status" "$log" | sed 's/^[[:space:]]*//'
rm -f "$log"
