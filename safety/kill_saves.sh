#!/usr/bin/env bash
# Kills one save (a day into the data file, then a series into the side file)
# at each of its system calls in turn (strace's fault injection), then runs
# the next start's cleanup. Each file must always hold its old or its new
# content, and no temporary file may stay.
# Usage: safety/kill_saves.sh
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/data/calepin.dat
side=$work/data/calepin.rep
mkdir "$work/data"
seed_file "$work/old"
seed_series "$work/old-side"
cp "$work/old" "$file"
cp "$work/old-side" "$side"
"$driver" expect "$file" 1 >"$work/new"
"$driver" expect-series "$file" 1 >"$work/new-side"

# Every system call of one undisturbed save, by name, in order.
strace -f -qq -o "$work/trace" "$driver" save "$file" 1
[[ $(file_state "$file" "$work/old" "$work/new") == new ]] || { echo "plain save failed"; exit 1; }
[[ $(file_state "$side" "$work/old-side" "$work/new-side") == new ]] || { echo "plain series save failed"; exit 1; }
grep -oE '^[0-9]+ +[a-z_0-9]+\(' "$work/trace" | sed -E 's/^[0-9]+ +//; s/\($//' >"$work/calls"
total=$(wc -l <"$work/calls")

declare -A seen
runs=0 old=0 new=0 corrupt=0 leftovers=0 survived=0 sideOld=0 sideNew=0 sideCorrupt=0
while read -r call; do
    seen[$call]=$((${seen[$call]:-0} + 1))
    cp "$work/old" "$file"
    cp "$work/old-side" "$side"
    # In a subshell that does not exec, so its "Killed" notice goes to /dev/null.
    (strace -f -qq -o /dev/null -e trace="$call" \
            -e inject="$call":signal=KILL:when="${seen[$call]}" "$driver" save "$file" 1
     exit $?) 2>/dev/null
    rc=$?
    ((runs++))
    ((rc > 128)) || ((survived++))
    case $(file_state "$file" "$work/old" "$work/new") in
        old) ((old++)) ;;
        new) ((new++)) ;;
        *) ((corrupt++)) ;;
    esac
    case $(file_state "$side" "$work/old-side" "$work/new-side") in
        old) ((sideOld++)) ;;
        new) ((sideNew++)) ;;
        *) ((sideCorrupt++)) ;;
    esac
    "$driver" clean "$file"
    leftovers=$((leftovers + $(count_temporaries "$file") + $(count_temporaries "$side")))
    find "$work/data" -maxdepth 1 \( -name '~calepin.dat.*.tmp' -o -name '.calepin.dat.tmp-*' \
                                    -o -name '~calepin.rep.*.tmp' \) -delete
done <"$work/calls"
echo "kill at every system call of one save: $runs runs ($total calls traced)"
echo "  file old afterwards: $old, new: $new, corrupt or partial: $corrupt"
echo "  side file old afterwards: $sideOld, new: $sideNew, corrupt or partial: $sideCorrupt"
echo "  runs that went on past the kill point (call not reached again): $survived"
echo "  temporaries left after the next start's cleanup: $leftovers"
((corrupt == 0 && sideCorrupt == 0 && leftovers == 0))
