#!/bin/sh
# Runs a command with its processor cores shared: the command and BUSY_LOOPS
# busy loops per core (default 4) are bound to the cores in BUSY_CORES (a
# taskset list, default "0"), so the command gets a fraction of each core,
# as on a busy machine. The loops end with the command.
#   BUSY_CORES=0,1 scripts/busy-cores.sh ctest --test-dir build -L gui
cores=${BUSY_CORES:-0}
loops=${BUSY_LOOPS:-4}
pids=""
stop_loops() {
    for p in $pids; do kill "$p" 2>/dev/null; done
    for p in $pids; do wait "$p" 2>/dev/null; done
    pids=""
}
trap 'stop_loops; exit 130' INT TERM HUP

for core in $(echo "$cores" | tr ',' ' '); do
    case "$core" in
    *-*) first=${core%-*}; last=${core#*-} ;;
    *) first=$core; last=$core ;;
    esac
    c=$first
    while [ "$c" -le "$last" ]; do
        i=0
        while [ "$i" -lt "$loops" ]; do
            taskset -c "$c" sh -c 'while :; do :; done' &
            pids="$pids $!"
            i=$((i + 1))
        done
        c=$((c + 1))
    done
done
taskset -c "$cores" "$@"
status=$?
stop_loops
exit $status
