#!/bin/sh
# Runs "temp.exe" ("run.sh TAG"). With a desktop and a terminal emulator it runs in a terminal window, where
# it reads the keyboard; otherwise its input is empty (Wrenpad then ends it at a time limit).
# "Result" gets what the run showed, GB18030 as the program wrote it: its output, unbuffered
# so nothing printed before a crash is lost, and in a terminal the typed input too; at most
# 1 MiB and one byte, so a longer output shows as such. "status" gets "exit N" or
# "signal N NAME" when the program ended by itself. "Terminal" is there while the terminal is.
# "Running" is removed whenever the run ends.
# Every process of the program, and the terminal, carries WRENPAD_RUN=<tag> in its environment,
# so the run can be ended whole, children that left its process group or session included.
cd "$(dirname "$0")" || exit 1
limit=$((1048576 + 1))

case "${1:-}" in
--program)
    # Errors join the output here: redirected by the caller, its shell's report of a killed
    # job ("Killed") would land in the output too.
    exec 2>&1
    # The program's exit status and a signal that ended it told apart, which $? cannot do.
    # The signal names are loaded only for a signal: most runs end by themselves.
    exec stdbuf -o0 -e0 perl -e '
        system { $ARGV[0] } @ARGV;
        my $signal = $? & 127;
        my $end = $? == -1 ? "exit 127" : "exit " . ($? >> 8);
        if ($? != -1 && $signal) {
            require Config;
            my @names = split " ", $Config::Config{sig_name};
            $end = "signal $signal $names[$signal]";
        }
        my $status;
        open($status, ">", "status") and print {$status} "$end\n";
        ' ./temp.exe
    ;;
--in-terminal)
    echo $$ >run.pid
    # luit turns the program's GB18030 into the terminal's UTF-8, and typed text back.
    if [ -t 0 ] && command -v luit >/dev/null 2>&1; then
        exec luit -encoding GB18030 -- /bin/sh ./run.sh --screen
    fi
    exec /bin/sh ./run.sh --screen
    ;;
--screen)
    # A terminal of the program's own, whose screen, echoed input included, is shown and kept.
    SHELL=/bin/sh script -qec "/bin/sh ./run.sh --program" /dev/null |
        stdbuf -o0 head -c $limit | tee Result
    exit 0
    ;;
esac

# The tag comes as an argument: in this script's own environment it would mark the script too.
tag=${1:-$$}

# Ends what the program left behind: children still holding its output would hold the run.
sweep() {
    n=0
    while [ $n -lt 50 ]; do
        # grep fails on processes that vanish meanwhile: judge by what it found.
        pids=$(grep -lzx "WRENPAD_RUN=$tag" /proc/[0-9]*/environ 2>/dev/null)
        [ -n "$pids" ] || return 0
        for p in $pids; do
            p=${p#/proc/}
            kill -s KILL "${p%/environ}" 2>/dev/null
        done
        n=$((n + 1))
    done
}

trap 'rm -f Running run.pid Terminal' EXIT
trap 'exit 1' HUP INT TERM
rm -f Result run.pid status Terminal

terminal=""
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    for t in x-terminal-emulator xterm konsole xfce4-terminal mate-terminal lxterminal; do
        if command -v "$t" >/dev/null 2>&1; then terminal=$t; break; fi
    done
fi

if [ -n "$terminal" ]; then
    set --
    # xterm's bitmap fonts lack Chinese: scalable faces, a CJK one for the double-width
    # characters so they sit without gaps. Called by its own name, since the uxterm wrapper's
    # resources would override the faces.
    case "$(readlink -f "$(command -v "$terminal")")" in
        */xterm|*/uxterm|*/lxterm)
            terminal=xterm
            set -- -u8 -fa "AR PL UMing CN" -fs 12 -T temp.exe ;;
    esac
    : >Terminal
    WRENPAD_RUN=$tag LC_ALL=C.UTF-8 "$terminal" "$@" -e /bin/sh ./run.sh --in-terminal \
        >/dev/null 2>&1
    # Some terminals hand the command to a server and return at once: wait for it there.
    n=0
    while [ ! -s run.pid ] && [ $n -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
    if [ -s run.pid ]; then
        while kill -0 "$(cat run.pid)" 2>/dev/null; do sleep 0.2; done
    else
        terminal=""
    fi
    rm -f Terminal
fi
if [ -z "$terminal" ]; then
    # The backstop limit ends a run whose Wrenpad died before its own limit.
    { WRENPAD_RUN=$tag timeout -s KILL 60 /bin/sh ./run.sh --program </dev/null; sweep; } 2>/dev/null |
        head -c $limit >Result
fi
sweep
