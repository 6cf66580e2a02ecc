#!/usr/bin/env bash
# Makes a copy of the demo kit whose root assembly holds PARTS parts of
# POINTS points each (a grid of triangle strips), all loading one loose model
# file. Start-up loads one part a frame; with --run the program then exits
# once the queue is empty (TESSARY_EXIT_AFTER_LOAD), and the elapsed time and
# the peak memory are printed, with the time the frame sleeps account for
# (30 ms a frame) taken off. What is left is the loads and the frames, each
# of which draws every part loaded so far.
#   bench/model/big_parts_kit.sh PARTS POINTS DEST [--run]
# Run from the worktree after scripts/setup; DEST is replaced.
set -euo pipefail
cd "$(dirname "$0")/../.."
source bench/model/kit_probe.sh
parts="${1:?parts}"
points="${2:?points}"
dest="${3:?destination folder}"
probe_copy "$dest"
probe_parts "$parts" big
# Rows of 40 points, each pair of rows one strip of 80 points.
awk -v n="$points" 'BEGIN {
    print "points"
    for (i = 1; i <= n; i++) printf "%d %d %d %d\n", i, (i - 1) % 40, int((i - 1) / 40), (i % 7)
    print "layer skin 0.8 0.8 0.8 singlesided"
    print "triangles"
    rows = int(n / 40)
    for (r = 0; r + 1 < rows; r++) {
        line = "0"
        for (c = 1; c <= 40; c++) line = line " " (r * 40 + c) " " ((r + 1) * 40 + c)
        print line
    }
}' >"$kit_folder/l_big.mod"
cp "$kit_folder/l_big.mod" "$kit_folder/big.mod"
echo "Kit of $parts parts of $points points in $dest"

[ "${4:-}" = "--run" ] || exit 0
probe_run "$dest" "$parts"
