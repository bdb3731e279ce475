#!/usr/bin/env bash
# Saves under random fault injection (libfiu): write fails or is cut short,
# fsync, rename, open and close fail. After each save the file must hold the
# old or the new content, and a save that says it succeeded must have written
# the new one. Usage: safety/fault_saves.sh [saves, default 1000]
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
saves=${1:-1000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/data/calepin.dat
mkdir "$work/data"
seed_file "$file"
RANDOM=42
attempts=0 round=0 ok=0 lied=0 reported=0 reportedNew=0 corrupt=0 loadFailed=0 crashed=0
leftovers=0
probabilities=(0.02 0.05 0.1 0.2 0.4)
while ((attempts < saves)); do
    ((round++))
    cp "$file" "$work/old"
    "$driver" expect "$file" "$round" >"$work/new" || { echo "expect failed"; exit 1; }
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
    case $rc in
        0) ((attempts++)); if [[ $state == new ]]; then ((ok++)); else ((lied++)); fi ;;
        1) ((attempts++)); ((reported++)); [[ $state == new ]] && ((reportedNew++)) ;;
        2) ((loadFailed++)) ;;
        *) ((attempts++)); ((crashed++)) ;;
    esac
    if [[ $state == corrupt ]]; then
        ((corrupt++))
        cp "$work/old" "$file"
    fi
    "$driver" clean "$file"
    leftovers=$((leftovers + $(count_temporaries "$file")))
    find "$work/data" -maxdepth 1 \( -name '~calepin.dat.*.tmp' -o -name '.calepin.dat.tmp-*' \) -delete
done
echo "fault-injected saves: $attempts (rounds $round; $loadFailed more failed while loading)"
echo "  reported success: $((ok + lied)), of which the file differs from the new content: $lied"
echo "  reported failure: $reported (file kept old content: $((reported - reportedNew)), already new: $reportedNew)"
echo "  corrupt or partial files: $corrupt"
echo "  crashes or silent ends: $crashed"
echo "  temporaries left after the next start's cleanup: $leftovers"
((lied == 0 && corrupt == 0 && crashed == 0 && leftovers == 0))
