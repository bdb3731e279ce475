#!/usr/bin/env bash
# Two machines sharing Calepin's folder through Syncthing, on one host: two
# Syncthing instances in a network namespace that has only a loopback
# interface, talking over 127.0.0.1 and nothing else. Each round, both sides
# add a record while they cannot hear each other (the same day and hour,
# another text), then they resume; the engine keeps one file and sets the other
# side's version beside it as a conflict copy. One side then saves once (opens a
# day and closes it), and every record added so far must be in calepin.dat on
# both sides, with nothing but calepin.dat and the merged copies' folder
# beside it. With "running", each side has a running copy instead that looks
# at the file every tick (TICK_MS, default 2000) and nobody saves: every
# record must then be in calepin.dat on both sides within two ticks after the
# engines settled (and their copies set aside).
# Run by hand, as root (the namespace); needs syncthing and curl.
# Usage: safety/two_machines.sh [rounds, default 20] [save|running, default save]
set -uo pipefail

if [ -z "${CALEPIN_IN_NAMESPACE:-}" ]; then
    source "$(dirname "$0")/common.sh"
    build_driver
    export CALEPIN_IN_NAMESPACE=1 CALEPIN_DRIVER=$driver
    exec unshare -n bash "$0" "$@"
fi
ip link set lo up

rounds=${1:-20}
mode=${2:-save}
tick_ms=${TICK_MS:-2000}
driver=$CALEPIN_DRIVER
work=$(mktemp -d)
pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Each side: a Syncthing home, a shared folder, a sync port and a GUI port.
sides=(A B)
declare -A home folder id port gui
port[A]=22101; port[B]=22102; gui[A]=8391; gui[B]=8392
apikey=calepin-test-key
for side in "${sides[@]}"; do
    home[$side]=$work/syncthing-$side
    folder[$side]=$work/machine-$side
    mkdir -p "${folder[$side]}"
    id[$side]=$(syncthing generate --home="${home[$side]}" 2>&1 | sed -n 's/.*Device ID: *//p')
done
: > "${folder[A]}/calepin.dat"
cp "${folder[A]}/calepin.dat" "${folder[B]}/calepin.dat"

write_config() {
    local side=$1 other=$2
    cat > "${home[$side]}/config.xml" <<EOF
<configuration version="36">
    <folder id="calepin" label="calepin" path="${folder[$side]}" type="sendreceive" rescanIntervalS="3600" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
        <device id="${id[A]}"></device>
        <device id="${id[B]}"></device>
        <minDiskFree unit="%">0</minDiskFree>
        <maxConflicts>-1</maxConflicts>
    </folder>
    <device id="${id[$side]}" name="$side" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${port[$side]}</address>
    </device>
    <device id="${id[$other]}" name="$other" compression="metadata" introducer="false">
        <address>tcp://127.0.0.1:${port[$other]}</address>
    </device>
    <gui enabled="true" tls="false">
        <address>127.0.0.1:${gui[$side]}</address>
        <apikey>$apikey</apikey>
    </gui>
    <options>
        <listenAddress>tcp://127.0.0.1:${port[$side]}</listenAddress>
        <globalAnnounceEnabled>false</globalAnnounceEnabled>
        <localAnnounceEnabled>false</localAnnounceEnabled>
        <relaysEnabled>false</relaysEnabled>
        <natEnabled>false</natEnabled>
        <reconnectionIntervalS>1</reconnectionIntervalS>
        <urAccepted>-1</urAccepted>
        <crashReportingEnabled>false</crashReportingEnabled>
        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
        <startBrowser>false</startBrowser>
    </options>
</configuration>
EOF
}
write_config A B
write_config B A
for side in "${sides[@]}"; do
    STNODEFAULTFOLDER=1 syncthing serve --home="${home[$side]}" --no-browser --no-restart \
        --logflags=0 > "$work/syncthing-$side.log" 2>&1 &
    pids+=($!)
done

api() {  # side method path
    curl -sf -X "$2" -H "X-API-Key: $apikey" "http://127.0.0.1:${gui[$1]}/rest/$3"
}
other_of() { if [ "$1" = A ]; then echo B; else echo A; fi; }

# Waits until a condition holds, up to a number of seconds.
wait_for() {
    local seconds=$1 i
    shift
    for ((i = 0; i < seconds * 5; i++)); do
        "$@" && return 0
        sleep 0.2
    done
    return 1
}
both_up() { api A GET system/ping >/dev/null && api B GET system/ping >/dev/null; }
# Reads one value out of a JSON answer: json_value 'expression of j' < answer.
json_value() { python3 -c "import json, sys; j = json.load(sys.stdin); print($1)"; }
connected() {
    [ "$(api A GET system/connections | json_value "j['connections']['${id[B]}']['connected']")" = True ]
}
# Both sides idle and holding the same files: names and bytes.
settled() {
    local side
    for side in "${sides[@]}"; do
        [ "$(api "$side" GET "db/status?folder=calepin" |
             json_value "j['state'] + str(j['needTotalItems'])")" = idle0 ] || return 1
    done
    # An engine whose pull met a file changed under it keeps its partial
    # download (".syncthing.*.tmp") to resume later: its own, not ours.
    diff -r -x .stfolder -x '.syncthing.*.tmp' "${folder[A]}" "${folder[B]}" >/dev/null
}
# Settled, and still so a moment later (an engine may be about to pull).
steady() { settled && sleep 1.5 && settled; }
# The same after asking both engines to look at their folder: the running
# copies write without telling them, and the watcher here is not to be relied on.
scanned_steady() {
    api A POST "db/scan?folder=calepin" >/dev/null
    api B POST "db/scan?folder=calepin" >/dev/null
    steady
}
settle=steady
[ "$mode" = running ] && settle=scanned_steady

# Every record added so far in calepin.dat on both sides; prints how many miss.
count_missing() {
    local side r who missing=0
    for side in "${sides[@]}"; do
        for ((r = 1; r <= round; r++)); do
            for who in A B; do
                grep -q "machine$who tour $r " "${folder[$side]}/calepin.dat" || missing=$((missing + 1))
            done
        done
    done
    echo "$missing"
}
none_missing() { [ "$(count_missing)" = 0 ]; }

if [ "$mode" = running ]; then
    for side in "${sides[@]}"; do
        "$driver" follow "${folder[$side]}/calepin.dat" "$tick_ms" &
        pids+=($!)
    done
fi

if ! wait_for 60 both_up || ! wait_for 60 connected; then
    echo "the two Syncthing instances did not connect; logs in $work" >&2
    cat "$work"/syncthing-*.log >&2
    exit 2
fi

hidden_total=0 missing_total=0 stray_total=0 conflicts_total=0 added=0
for ((round = 1; round <= rounds; round++)); do
    for side in "${sides[@]}"; do
        api "$side" POST "system/pause?device=${id[$(other_of "$side")]}" >/dev/null
    done
    sleep 0.5
    # Apart from each other: each machine adds a record and saves, the first
    # one to save (the older file, which the engine sets aside) taking turns.
    order=(A B)
    ((round % 2 == 0)) && order=(B A)
    for side in "${order[@]}"; do
        "$driver" save "${folder[$side]}/calepin.dat" "$round" "machine$side" || echo "save failed on $side"
        added=$((added + 1))
        sleep 0.3
    done
    for side in "${sides[@]}"; do
        api "$side" POST "db/scan?folder=calepin" >/dev/null
        api "$side" POST "system/resume?device=${id[$(other_of "$side")]}" >/dev/null
    done
    wait_for 60 connected || echo "round $round: no reconnection"
    wait_for 60 "$settle" || echo "round $round: did not settle"
    conflicts=$(find "${folder[A]}" -maxdepth 1 -iname '*conflict*' | wc -l)
    # Records of this round that the engine left only in a conflict copy.
    hidden=0
    for side in "${sides[@]}"; do
        grep -q "machine$side tour $round " "${folder[A]}/calepin.dat" || hidden=$((hidden + 1))
    done

    if [ "$mode" = running ]; then
        # Nobody saves: the running copies merge within two ticks of settling
        # (a tick to merge, and the engine's own delay to carry it over).
        saver=nobody
        start=$(date +%s%N)
        wait_for $((2 * tick_ms / 1000 + 2)) none_missing
        merged_ms=$((($(date +%s%N) - start) / 1000000))
        wait_for 60 scanned_steady || echo "round $round: did not settle after the merge"
        echo "round $round: every record in both files ${merged_ms} ms after settling"
    else
        # One save, on either side in turn.
        saver=${order[1]}
        ((round % 4 >= 2)) && saver=${order[0]}
        "$driver" resave "${folder[$saver]}/calepin.dat" || echo "resave failed on $saver"
        api "$saver" POST "db/scan?folder=calepin" >/dev/null
        wait_for 60 steady || echo "round $round: did not settle after the save"
    fi

    missing=$(count_missing)
    stray=$(find "${folder[A]}" "${folder[B]}" -mindepth 1 -maxdepth 1 \
                ! -name calepin.dat ! -name conflits-fusionnes ! -name .stfolder \
                ! -name '.syncthing.*.tmp' | wc -l)
    printf 'round %2d: conflict copies %d, records only in a copy %d, saved by %s, records missing %d, other files %d\n' \
           "$round" "$conflicts" "$hidden" "$saver" "$missing" "$stray"
    hidden_total=$((hidden_total + hidden))
    conflicts_total=$((conflicts_total + conflicts))
    missing_total=$((missing_total + missing))
    stray_total=$((stray_total + stray))
done

set_aside=$(find "${folder[A]}/conflits-fusionnes" -type f 2>/dev/null | wc -l)
echo "rounds $rounds, records added $added, conflict copies $conflicts_total," \
     "records left only in a copy by the engine $hidden_total," \
     "records missing from calepin.dat at the end of a round (after one save, or none when running) $missing_total (both sides, summed over rounds)," \
     "copies set aside $set_aside, other files beside the data file $stray_total"
[ "$missing_total" = 0 ] && [ "$stray_total" = 0 ]
