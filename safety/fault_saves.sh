#!/usr/bin/env bash
# Saves under random fault injection (libfiu): write fails or is cut short,
# fsync, rename, open and close fail. Each save writes a day into the data
# file, then a series into the side file beside it. After each save both
# files must hold their old or their new content, and a save that says it
# succeeded must have written both new ones.
# Usage: safety/fault_saves.sh [saves, default 1000]
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
saves=${1:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/data/calepin.dat
side=$work/data/calepin.rep
mkdir "$work/data"
seed_file "$file"
seed_series "$side"
RANDOM=42
attempts=0 round=0 ok=0 lied=0 corruptSide=0 sideNew=0 reported=0 reportedNew=0 corrupt=0 loadFailed=0 crashed=0
leftovers=0
probabilities=(0.02 0.05 0.1 0.2 0.4)
while ((attempts < saves)); do
    ((round++))
    cp "$file" "$work/old"
    cp "$side" "$work/old-side"
    "$driver" expect "$file" "$round" >"$work/new" || { echo "expect failed"; exit 1; }
    "$driver" expect-series "$file" "$round" >"$work/new-side" || { echo "expect failed"; exit 1; }
    p=${probabilities[RANDOM % ${#probabilities[@]}]}
    fiu-run -x \
        -c "enable_random name=posix/io/rw/write,probability=$p" \
        -c "enable_random name=posix/io/rw/write/reduce,probability=$p" \
        -c "enable_random name=posix/io/sync/fsync,probability=$p" \
        -c "enable_random name=posix/io/dir/rename,probability=$p" \
        -c "enable_random name=posix/io/oc/close,probability=$p" \
        -c "enable_random name=posix/io/oc/open,probability=0.03" \
        "$driver" save "$file" "$round"
    rc=$?
    state=$(file_state "$file" "$work/old" "$work/new")
    sideState=$(file_state "$side" "$work/old-side" "$work/new-side")
    if [[ $sideState == corrupt ]]; then
        ((corruptSide++))
        cp "$work/old-side" "$side"
    fi
    [[ $sideState == new ]] && ((sideNew++))
    case $rc in
        0) ((attempts++)); if [[ $state == new && $sideState == new ]]; then ((ok++)); else ((lied++)); fi ;;
        1) ((attempts++)); ((reported++)); [[ $state == new ]] && ((reportedNew++)) ;;
        2) ((loadFailed++)) ;;
        *) ((attempts++)); ((crashed++)) ;;
    esac
    if [[ $state == corrupt ]]; then
        ((corrupt++))
        cp "$work/old" "$file"
    fi
    "$driver" clean "$file"
    leftovers=$((leftovers + $(count_temporaries "$file") + $(count_temporaries "$side")))
    find "$work/data" -maxdepth 1 \( -name '~calepin.dat.*.tmp' -o -name '.calepin.dat.tmp-*' \
                                    -o -name '~calepin.rep.*.tmp' \) -delete
done
echo "fault-injected saves: $attempts (rounds $round; $loadFailed more failed while loading)"
echo "  reported success: $((ok + lied)), of which the file differs from the new content: $lied"
echo "  reported failure: $reported (file kept old content: $((reported - reportedNew)), already new: $reportedNew)"
echo "  corrupt or partial files: $corrupt data, $corruptSide side (side file new after $sideNew rounds)"
echo "  crashes or silent ends: $crashed"
echo "  temporaries left after the next start's cleanup: $leftovers"
((lied == 0 && corrupt == 0 && corruptSide == 0 && crashed == 0 && leftovers == 0))
