#!/usr/bin/env bash
# Two copies of the program, each loaded once, save at the same moment for
# many rounds: first each its own day, then both the same day. Prints the
# records lost. Usage: safety/two_copies.sh [rounds, default 100]
set -uo pipefail
source "$(dirname "$0")/common.sh"
build_driver
rounds=${1:-100}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for mode in different same; do
    seed_file "$work/calepin.dat"
    "$driver" race "$work/calepin.dat" "$rounds" "$mode" || status=1
done
exit $status
