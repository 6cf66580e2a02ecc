#!/usr/bin/env bash
# Compares the loads of this tree's build with those of another tree's build
# (a base to compare with, built in its own build/) on the same files: the
# edge files, the loading benchmark's meshes, the demo kit's and the test
# fixtures' models, and the model fuzzer's corpus and kept inputs when there
# are any. Each file's checksum (bench/model/model_checksum) must be the same
# from the base, from this tree, and from this tree with every data line read
# through the token reader. Prints the number of files and of differences;
# exits 1 when there is any.
#   bench/model/compare_loads.sh BASE_TREE
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
base="$(cd "$1" && pwd)"
new="$root/build/bench/model/model_checksum"
[ -x "$new" ] || { echo "build this tree first (scripts/setup)"; exit 2; }
scratch="$(mktemp -d /tmp/tessary_compare_XXXXXX)"
trap 'rm -rf "$scratch"' EXIT

# The base's checksum tool: this tree's sources of the tool over the base's
# headers and libraries. The base has one way of reading a data line.
old="$scratch/model_checksum_base"
g++ -std=c++17 -O2 -DCHECKSUM_ONE_PATH -I"$base" -I"$root" -o "$old" \
    bench/model/model_checksum.cpp tests/support/model_sum.cpp tests/support/model_edges.cpp \
    bench/suite/suite.cpp "$base"/build/model/libtessary_model.a \
    "$base"/build/core/libtessary_core.a "$base"/build/platform/libtessary_platform.a -lm

mkdir -p "$scratch"/edges "$scratch"/bench "$scratch"/corpus "$scratch"/kit
"$new" --write-edges "$scratch"/edges
"$new" --write-bench "$scratch"/bench
cp build/kit/falvane/*.mod build/kit/falvane/*.tga "$scratch"/kit/ 2>/dev/null || true
find tests/model/fixtures -name '*.mod' | while read -r f; do
    cp "$f" "$scratch/kit/fixture_$(echo "$f" | tr '/' '_')"
done
for dir in build-fuzz/corpus/model tests/fuzzcases/model; do
    [ -d "$dir" ] || continue
    for f in "$dir"/*; do
        [ -f "$f" ] && cp "$f" "$scratch/corpus/$(basename "$f").mod"
    done
done

list="$scratch/files"
find "$scratch"/edges "$scratch"/bench "$scratch"/kit "$scratch"/corpus -name '*.mod' | sort >"$list"
run() { xargs -d '\n' -n 200 "$@" <"$list"; }
run "$old" >"$scratch/old.txt"
run "$new" >"$scratch/new.txt"
run "$new" --tokens >"$scratch/tokens.txt"
files=$(wc -l <"$list")
differ() { diff "$scratch/old.txt" "$1" | grep -c '^>' || true; }
echo "files compared: $files (edge $(grep -c /edges/ "$list"), bench $(grep -c /bench/ "$list")," \
    "kit and fixtures $(grep -c /kit/ "$list"), fuzz corpus $(grep -c /corpus/ "$list"))"
echo "differences, base against this tree: $(differ "$scratch/new.txt")"
echo "differences, base against this tree's token reader: $(differ "$scratch/tokens.txt")"
if ! cmp -s "$scratch/old.txt" "$scratch/new.txt" || ! cmp -s "$scratch/old.txt" "$scratch/tokens.txt"; then
    diff "$scratch/old.txt" "$scratch/new.txt" | head -20
    exit 1
fi
