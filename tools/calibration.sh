#!/usr/bin/env bash
# The strength levels' calibration, phase by phase, as docs/STRENGTH.md's tables
# was made (tools/gauntlet.py plays, tools/calibrate.py fits):
#
#   bash tools/calibration.sh anchors  DIR   stockfish's levels, glaurung and
#                                            ethereal against each other
#   bash tools/calibration.sh levels   DIR   the internal levels at 10+0.1
#   bash tools/calibration.sh nodes    DIR   stockfish on node budgets
#   bash tools/calibration.sh fit      DIR   the anchors' ratings, the node
#                                            budgets' and the curve
#   bash tools/calibration.sh released DIR   the curve as released
#   bash tools/calibration.sh confirm  DIR   the UCI_Elo levels of the table
#   bash tools/calibration.sh fast     DIR   the same at 2+0.02
#   bash tools/calibration.sh rate     DIR   the ratings of confirm and fast
#
# DIR collects the PGN files. ENGINE names the program (default
# build/release/vireo_x64), CONCURRENCY the games at once (default 8; each
# program one thread). After a change to the search or the evaluation run
# levels, fit (copy the printed curve into search/strength.cpp), confirm,
# fast and rate; the anchors' ratings, the node budgets' included, stay as
# measured (tools/anchors.txt).
set -euo pipefail

phase=${1:?phase}
dir=${2:?folder for the PGN files}
here=$(cd "$(dirname "$0")" && pwd)
engine=${ENGINE:-$here/../build/release/vireo_x64}
concurrency=${CONCURRENCY:-8}
mkdir -p "$dir"

play() { # PGN TC FIRST_GAME GAMES CANDIDATE[,CANDIDATE...] OPPONENT...
    local pgn=$1 tc=$2 first=$3 games=$4 candidates=() opponents=()
    IFS=, read -ra names <<<"$5"
    shift 5
    for c in "${names[@]}"; do candidates+=(--candidate "$c"); done
    for o in "$@"; do opponents+=(--opponent "$o"); done
    python3 "$here/gauntlet.py" --engine "$engine" --concurrency "$concurrency" --tc "$tc" \
        --pgn "$dir/$pgn" --first-game "$first" --games "$games" "${candidates[@]}" \
        "${opponents[@]}" ||
        echo "calibration.sh: faults in the games above (the PGN says which); going on" >&2
}

# A UCI_Elo level of the table against its opponents; with ONLY set (a
# UCI_Elo value) every other level is passed over.
table_level() { # PGN TC ELO FIRST_GAME GAMES OPPONENT...
    [ -z "${ONLY:-}" ] || [ "$ONLY" = "$3" ] || return 0
    play "$1" "$2" "$4" "$5" "vireo:$3" "${@:6}"
}

# The internal levels measured and their opponents (about 200 games a level
# up to 2150, 120 above; docs/STRENGTH.md's tables say what each one played).
levels() { # TC PGN
    local tc=$1 pgn=$2
    play "$pgn" "$tc" 1000 100 level:1350 sf:1350 sf:1500
    play "$pgn" "$tc" 2000 66 level:1550 sf:1350 sf:1500 sf:1650
    play "$pgn" "$tc" 3000 66 level:1750 sf:1350 sf:1500 sf:1650
    play "$pgn" "$tc" 4000 50 level:1950 sf:1500 sf:1650 sf:1800 sf:2000
    play "$pgn" "$tc" 5000 66 level:2150 sf:1650 sf:1800 sf:2000
    play "$pgn" "$tc" 6500 30 level:2250 sf:1650 sf:1800 sf:2000 sf:2200
    play "$pgn" "$tc" 6000 30 level:2350 sf:1650 sf:1800 sf:2000 sf:2200
    play "$pgn" "$tc" 6800 30 level:2425 sf:1800 sf:2000 sf:2200 glaurung
    play "$pgn" "$tc" 7000 30 level:2500 sf:1800 sf:2000 sf:2200 glaurung
    play "$pgn" "$tc" 8000 30 level:2650 glaurung sf:2000 sf:2200 vireo
    play "$pgn" "$tc" 9000 30 level:2800 glaurung sf:2000 sf:2200 vireo
    # The steep part of the curve, where four noisy lines give way to one.
    play "$pgn" "$tc" 40000 67 level:2300,level:2400,level:2450 sf:1800 sf:2000 sf:2200
    play "$pgn" "$tc" 41000 5 level:2500,level:2550,level:2600 sf:2000 sf:2200 glaurung
    play "$pgn" "$tc" 44000 40 level:2475,level:2500 sf:1800 sf:2000
    # Between the two points that UCI_Elo 1600 fell between, after two
    # confirming runs put it 71 and 106 above its number.
    play "$pgn" "$tc" 46000 34 level:1840 sf:1500 sf:1650 sf:1800
    play "$pgn" "$tc" 47000 34 level:1800 sf:1500 sf:1650 sf:1800
}

case $phase in
anchors)
    ladder=(1350 1500 1650 1800 2000 2200 2400 2600)
    for i in $(seq 0 $((${#ladder[@]} - 2))); do
        play anchors.pgn 10+0.1 $((1000 + 100 * i)) 24 "sf:${ladder[i]}" "sf:${ladder[i + 1]}"
    done
    play anchors.pgn 10+0.1 1700 24 glaurung sf:2000 sf:2200 sf:2400
    play anchors.pgn 10+0.1 1800 16 ethereal sf:2400 sf:2600 glaurung
    play anchors.pgn 10+0.1 1900 12 vireo sf:2400 sf:2850 glaurung ethereal
    ;;
levels)
    levels 10+0.1 levels.pgn
    ;;
nodes)
    # Stockfish at full strength on a budget of nodes a move: players whose
    # strength does not depend on the clock, rated at 10+0.1 against its
    # levels, for the check at 2+0.02.
    play nodes.pgn 10+0.1 50000 12 sf@100,sf@300,sf@1000,sf@3000,sf@10000 sf:1500 sf:1800 sf:2000
    play nodes.pgn 10+0.1 51000 34 sf@50,sf@100 sf:1350 sf:1500 sf:1650
    play nodes.pgn 10+0.1 52000 34 sf@200,sf@400 sf:1500 sf:1650 sf:1800
    play nodes.pgn 10+0.1 53000 34 sf@1000,sf@2000 sf:1800 sf:1900 sf:2000
    play nodes.pgn 10+0.1 54000 34 sf@3000,sf@10000 sf:2000 sf:2200 glaurung
    ;;
fast)
    # The levels of the table at 2+0.02 against the players on a node
    # budget, and the same pairings at 10+0.1: the node budgets play alike
    # at both, so a level's rating moves only if its own play changes with
    # the clock (a level whose budget the clock leaves whole plays the same
    # games at both, move for move). ONLY plays one level, as for confirm.
    for tc in 2+0.02 10+0.1; do
        pgn=fast.pgn
        [ "$tc" = 10+0.1 ] && pgn=fast10.pgn
        table_level "$pgn" "$tc" 1400 90000 51 sf@50 sf@100
        table_level "$pgn" "$tc" 1600 91000 34 sf@50 sf@100 sf@200
        table_level "$pgn" "$tc" 1800 92000 34 sf@100 sf@200 sf@400
        table_level "$pgn" "$tc" 2000 93000 34 sf@200 sf@400 sf@1000
        table_level "$pgn" "$tc" 2250 94000 34 sf@400 sf@1000 sf@2000
        table_level "$pgn" "$tc" 2500 95000 34 sf@1000 sf@2000 sf@3000
    done
    ;;
fit)
    # The scale: stockfish's two lowest levels at their makers' ratings and
    # glaurung at its rating list's; every other player measured, games
    # between two levels of one program left out.
    # The node budgets are rated after (nodes.pgn), against the anchors as
    # they stand; fast10.pgn, levels against node budgets, stays out too.
    python3 "$here/calibrate.py" --anchors none --anchor "Stockfish 1350=1350" \
        --anchor "Stockfish 1500=1500" --anchor "Glaurung 2.2=2700" --no-self-play \
        --tc 10+0.1 $(ls "$dir"/*.pgn | grep -v -e '/nodes\.pgn$' -e '/fast10\.pgn$')
    python3 "$here/calibrate.py" --no-self-play --tc 10+0.1 "$dir"/nodes.pgn
    python3 "$here/calibrate.py" --no-self-play --tc 10+0.1 --curve "$dir"/levels.pgn
    ;;
released)
    # The curve of search/strength.cpp from the games of tools/calibration
    # (zcat'd into DIR): every game at 10+0.1, the confirming runs counted
    # at the internal levels their UCI_Elo values played then.
    cd "$dir"
    python3 "$here/calibrate.py" --no-self-play --tc 10+0.1 --curve \
        --as "confirm.pgn:Vireo 1400=Vireo level 1518" --as "confirm.pgn:Vireo 1600=Vireo level 1949" \
        --as "confirm.pgn:Vireo 1800=Vireo level 2290" --as "confirm.pgn:Vireo 2000=-" \
        --as "confirm.pgn:Vireo 2250=-" --as "confirm.pgn:Vireo 2500=Vireo level 2635" \
        --as "confirm2.pgn:Vireo 2000=Vireo level 2394" --as "confirm2.pgn:Vireo 2250=Vireo level 2467" \
        --as "confirm3.pgn:Vireo 1400=Vireo level 1518" --as "confirm3.pgn:Vireo 1600=Vireo level 1949" \
        --as "confirm3.pgn:Vireo 1800=Vireo level 2310" --as "confirm3.pgn:Vireo 2000=Vireo level 2384" \
        --as "confirm3.pgn:Vireo 2250=Vireo level 2485" --as "confirm3.pgn:Vireo 2500=Vireo level 2629" \
        levels.pgn levels3.pgn probe.pgn levels4.pgn levels5.pgn levels6.pgn confirm.pgn \
        confirm2.pgn confirm3.pgn
    ;;
confirm)
    # OFFSET (default 0) moves the game numbers, and so the seeds, for a
    # further fresh run; ONLY (a UCI_Elo value) plays that level alone.
    offset=${OFFSET:-0}
    table_level confirm.pgn 10+0.1 1400 $((80000 + offset)) 34 sf:1350 sf:1400 sf:1500
    table_level confirm.pgn 10+0.1 1600 $((81000 + offset)) 34 sf:1500 sf:1650 sf:1800
    table_level confirm.pgn 10+0.1 1800 $((82000 + offset)) 34 sf:1500 sf:1650 sf:1800
    table_level confirm.pgn 10+0.1 2000 $((83000 + offset)) 34 sf:1650 sf:1800 sf:2000
    table_level confirm.pgn 10+0.1 2250 $((84000 + offset)) 51 sf:1800 sf:2000
    table_level confirm.pgn 10+0.1 2500 $((85000 + offset)) 34 sf:2000 sf:2200 glaurung
    ;;
rate)
    python3 "$here/calibrate.py" --tc 10+0.1 "$dir"/confirm.pgn
    python3 "$here/calibrate.py" --tc 2+0.02 "$dir"/fast.pgn
    python3 "$here/calibrate.py" --tc 10+0.1 "$dir"/fast10.pgn
    ;;
*)
    echo "calibration.sh: unknown phase $phase" >&2
    exit 2
    ;;
esac
