#!/usr/bin/env bash
# Makes a copy of the demo kit whose root assembly holds PARTS parts that all
# share one key, so that every part loads the same loose model file: a tree
# that doubles at each of LEVELS levels, whose last level shows a picture.
# Start-up loads one part a frame; with --run the program then exits once the
# queue is empty (TESSARY_EXIT_AFTER_LOAD), and the elapsed time and the peak
# memory are printed.
#   bench/model/many_parts_kit.sh PARTS LEVELS DEST [plain|keyed|cube] [--run]
# plain: one 1024 x 1024 picture; keyed: the same with a colour key; cube: a
# cube map of six 512 x 512 faces. Run from the worktree after scripts/setup;
# DEST is replaced.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/model/kit_probe.sh
parts="${1:?parts}"
levels="${2:?levels}"
dest="${3:?destination folder}"
form="${4:-plain}"
probe_copy "$dest"
probe_parts "$parts" many
folder="$kit_folder"
link() { printf 'child %s 0 0 0 1 1 1 x0 y0 z0\n' "$1"; }
{ link d1; link d1; } >"$folder/l_many.mod"
cp "$folder/l_many.mod" "$folder/many.mod"
for ((level = 1; level < levels; level++)); do
    { link "d$((level + 1))"; link "d$((level + 1))"; } >"$folder/d$level.mod"
done
# A square 24-bit TGA of SIZE pixels (a multiple of 256), all one grey.
tga() {
    local size="$1" out="$2"
    printf '\0\0\2\0\0\0\0\0\0\0\0\0' >"$out"
    printf "\\x00\\x$(printf %02x $((size / 256)))\\x00\\x$(printf %02x $((size / 256)))" >>"$out"
    printf '\x18\x20' >>"$out"
    head -c $((size * size * 3)) /dev/zero | tr '\0' '\200' >>"$out"
}
case "$form" in
    plain | keyed)
        tga 1024 "$folder/many_leaf.tga"
        image='image 1 many_leaf.tga smooth x y'
        [ "$form" = keyed ] && image="$image"$'\n''invisible 1 1 1 1'
        ;;
    cube)
        for face in right left back front top bottom; do tga 512 "$folder/many_cube_$face.tga"; done
        image='image 1 many_cube cubemap 0.65'
        ;;
    *) echo "form: plain, keyed or cube"; exit 2 ;;
esac
printf 'points\n1 0 0 0\n2 1 0 0\n3 0 1 0\nlayer skin 1 1 1 singlesided\n%s\ntriangles\n0 1 2 3\n' \
    "$image" >"$folder/d$levels.mod"
echo "Kit of $parts parts, $levels doubling levels ($form) in $dest"

[ "${5:-}" = "--run" ] || exit 0
probe_run "$dest" "$parts"
