#!/usr/bin/env bash
# Saves into a small full file system until it is full and beyond. As root a
# 64 KiB tmpfs is mounted; otherwise a 32 KiB file size limit (ulimit -f 32)
# stands in. Every save that cannot be written must say so, and the file
# must hold the old or the new content. Usage: safety/full_disk.sh [rounds]
# (CALEPIN_FULL_DISK=ulimit takes the size limit even as root)
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
rounds=${1:-300}
work=$(mktemp -d)
data=$work/data
mkdir "$data"
how="ulimit -f 32"
if [[ ${CALEPIN_FULL_DISK:-} != ulimit && $(id -u) == 0 ]] && mount -t tmpfs -o size=64k calepin-full "$data" 2>/dev/null; then
    how="tmpfs of 64 KiB"
fi
trap 'mountpoint -q "$data" && umount "$data"; rm -rf "$work"' EXIT
file=$data/calepin.dat
seed_file "$work/seed"
cp "$work/seed" "$file"
ok=0 lied=0 reported=0 corrupt=0 crashed=0 leftovers=0
for ((round = 1; round <= rounds; round++)); do
    cp "$file" "$work/old"
    "$driver" expect "$file" "$round" >"$work/new"
    # A process over the size limit gets SIGXFSZ; ignored, write reports EFBIG.
    (
        trap '' XFSZ
        [[ $how == ulimit* ]] && ulimit -f 32
        exec "$driver" save "$file" "$round"
    )
    rc=$?
    state=$(file_state "$file" "$work/old" "$work/new")
    case $rc in
        0) if [[ $state == new ]]; then ((ok++)); else ((lied++)); fi ;;
        1) ((reported++)) ;;
        *) ((crashed++)) ;;
    esac
    [[ $state == corrupt ]] && ((corrupt++))
    leftovers=$((leftovers + $(count_temporaries "$file")))
done
echo "full file system ($how): $rounds saves, file grew to $(stat -c %s "$file") bytes"
echo "  reported success: $((ok + lied)), of which the file differs from the new content: $lied"
echo "  reported failure: $reported"
echo "  corrupt or partial files: $corrupt, crashes: $crashed"
echo "  temporaries left behind by failed saves: $leftovers"
((lied == 0 && corrupt == 0 && crashed == 0 && leftovers == 0 && reported > 0))
