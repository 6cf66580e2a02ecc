# Sourced by the kit probes of bench/model (doubling_kit.sh, many_parts_kit.sh,
# big_parts_kit.sh): a copy of the demo kit to change, and a run of the
# program on it that exits once its first scene is loaded.
# probe_copy DEST: copies the demo kit from build/kit to DEST (replaced);
# sets kit_folder to DEST/falvane. Run from the worktree after scripts/setup.
probe_copy() {
    local dest="$1" kit="$PWD/build/kit"
    [ -d "$kit/falvane" ] || { echo "No demo kit in $kit: run scripts/setup first"; exit 1; }
    rm -rf "$dest"
    cp -r "$kit" "$dest"
    kit_folder="$dest/falvane"
}

# probe_parts COUNT KEY: a database whose root holds COUNT parts of one key,
# so that every part loads the same loose model "l_KEY.mod".
probe_parts() {
    local count="$1" key="$2"
    {
        printf '{ {Probe} falvane  0 0 0  1 1 1  0 0 0  1 1 1  %d }\n' "$count"
        for ((i = 0; i < count; i++)); do
            printf '  { {Part %d} %s  0 0 0  1 1 1  0 0 0  1 1 1  0 }\n' "$i" "$key"
        done
    } >"$kit_folder/database.tcl"
    rm -f "$kit_folder/saved_state.dat"
}

# probe_run DEST [FRAMES]: the program (TESSARY_PROGRAM, else the build's) in
# DEST under a virtual X display until its first scene is loaded; prints the
# elapsed time, the peak memory and, given FRAMES, the time without the 30 ms
# sleep that ends each of that many frames.
probe_run() {
    local dest="$1" frames="${2:-}" log headless="$PWD/scripts/headless"
    local program="${TESSARY_PROGRAM:-$PWD/build/app/tessary}"
    log="$(mktemp)"
    (cd "$dest" && TESSARY_EXIT_AFTER_LOAD=1 "$headless" --screen 1280x1024 \
        /usr/bin/time -v "$program" >"$log" 2>&1) || true
    grep -E "Elapsed \(wall|Maximum resident|Exit status" "$log" | sed 's/^[[:space:]]*//'
    if [ -n "$frames" ]; then
        awk -v w="$(grep -E 'Elapsed \(wall' "$log" | sed 's/.*: //')" -v f="$frames" 'BEGIN {
            n = split(w, t, ":"); s = 0
            for (i = 1; i <= n; i++) s = s * 60 + t[i]
            printf "Without the frame sleeps: %.2f s, %.2f ms a frame\n", s - 0.03 * f,
                (s - 0.03 * f) * 1000 / f
        }'
    fi
    rm -f "$log"
}
