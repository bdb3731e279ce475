#!/usr/bin/env bash
# Kills one save at each of its system calls in turn (strace's fault
# injection), then runs the next start's cleanup. The file must always hold
# the old or the new content, and no temporary file may stay.
# Usage: safety/kill_saves.sh
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/data/calepin.dat
mkdir "$work/data"
seed_file "$work/old"
cp "$work/old" "$file"
"$driver" expect "$file" 1 >"$work/new"

# Every system call of one undisturbed save, by name, in order.
strace -f -qq -o "$work/trace" "$driver" save "$file" 1
[[ $(file_state "$file" "$work/old" "$work/new") == new ]] || { echo "plain save failed"; exit 1; }
grep -oE '^[0-9]+ +[a-z_0-9]+\(' "$work/trace" | sed -E 's/^[0-9]+ +//; s/\($//' >"$work/calls"
total=$(wc -l <"$work/calls")

declare -A seen
runs=0 old=0 new=0 corrupt=0 leftovers=0 survived=0
while read -r call; do
    seen[$call]=$((${seen[$call]:-0} + 1))
    cp "$work/old" "$file"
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
    "$driver" clean "$file"
    leftovers=$((leftovers + $(count_temporaries "$file")))
    find "$work/data" -maxdepth 1 \( -name '~calepin.dat.*.tmp' -o -name '.calepin.dat.tmp-*' \) -delete
done <"$work/calls"
echo "kill at every system call of one save: $runs runs ($total calls traced)"
echo "  file old afterwards: $old, new: $new, corrupt or partial: $corrupt"
echo "  runs that went on past the kill point (call not reached again): $survived"
echo "  temporaries left after the next start's cleanup: $leftovers"
((corrupt == 0 && leftovers == 0))
