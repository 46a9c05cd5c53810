#!/bin/sh
# Runs "temp.exe". With a desktop and a terminal emulator it runs in a terminal window, where
# it can read the keyboard; otherwise its input is empty and it is stopped after a time limit.
# "Result" gets its output (GBK, at most 1 MiB) with CR LF, and a last line naming a non-zero
# exit status or the signal that ended it. "Running" is removed whenever the run ends.
cd "$(dirname "$0")" || exit 1
limit=1048576
seconds=10
# The program's errors join its output in a shell of its own: redirected in ours, this shell's
# "Segmentation fault" report would land in the output too.
program="exec ./temp.exe 2>&1"

# Inside the terminal: the program with the terminal's keyboard, its output shown and kept.
if [ "${1:-}" = --in-terminal ]; then
    echo $$ >run.pid
    # luit turns the program's GBK into the terminal's UTF-8, and typed text back into GBK.
    if [ -t 0 ] && command -v luit >/dev/null 2>&1; then
        exec luit -encoding GBK -- /bin/sh ./run.sh --program
    fi
    exec /bin/sh ./run.sh --program
fi
if [ "${1:-}" = --program ]; then
    # Unbuffered all the way, so a prompt shows before the program waits for input.
    unbuffered=""
    command -v stdbuf >/dev/null 2>&1 && unbuffered="stdbuf -o0 -e0"
    # head counts bytes (dd would count reads, cutting a program that writes little at a time).
    { $unbuffered /bin/sh -c "$program"; echo $? >status; } 2>/dev/null |
        $unbuffered head -c $((limit + 1)) | tee out.raw
    exit 0
fi

trap 'rm -f Running run.pid status out.raw' EXIT
trap 'exit 1' HUP INT TERM
rm -f Result run.pid status out.raw

terminal=""
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    for t in x-terminal-emulator xterm konsole xfce4-terminal mate-terminal lxterminal; do
        if command -v "$t" >/dev/null 2>&1; then terminal=$t; break; fi
    done
fi

if [ -n "$terminal" ]; then
    options=""
    # xterm's bitmap fonts lack Chinese: a scalable face that has it. Called by its own name,
    # since the uxterm wrapper's resources would override the face.
    case "$(readlink -f "$(command -v "$terminal")")" in
        */xterm|*/uxterm|*/lxterm)
            terminal=xterm
            options="-u8 -fa Monospace:lang=zh-cn -fs 12 -T temp.exe" ;;
    esac
    LC_ALL=C.UTF-8 "$terminal" $options -e /bin/sh ./run.sh --in-terminal >/dev/null 2>&1
    # Some terminals hand the command to a server and return at once: wait for it there.
    n=0
    while [ ! -s run.pid ] && [ $n -lt 50 ]; do sleep 0.2; n=$((n + 1)); done
    if [ -s run.pid ]; then
        while kill -0 "$(cat run.pid)" 2>/dev/null; do sleep 0.2; done
    else
        terminal=""
    fi
fi
if [ -z "$terminal" ]; then
    # timeout leads a process group of its own: what the program forked and left behind, still
    # holding the output open, goes with it once the program has ended.
    # A program deaf to the time limit's TERM gets KILL soon after (status 137).
    { timeout -k 2 "$seconds" /bin/sh -c "$program" </dev/null &
      pid=$!; wait $pid; echo $? >status; kill -s KILL -- -$pid; } 2>/dev/null |
        head -c $((limit + 1)) >out.raw
fi

# The program's own GBK output goes in as it is; only the notes below need converting.
LC_ALL=C
size=$(wc -c <out.raw 2>/dev/null || echo 0)
head -c $limit out.raw 2>/dev/null | awk '{ sub(/\r$/, ""); printf "%s\r\n", $0 }' >Result
status=$(cat status 2>/dev/null)
{
    if [ "$size" -gt $limit ]; then
        echo "（输出超过 1 MiB，其余部分已略去）"
    elif [ -z "$status" ]; then
        echo "（程序被中断）"
    elif { [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; } && [ -z "$terminal" ]; then
        echo "（运行超过 $seconds 秒，程序已被终止）"
    elif [ "$status" -gt 128 ]; then
        echo "（程序因信号 $((status - 128)) (SIG$(kill -l $((status - 128)))) 而终止）"
    elif [ "$status" -ne 0 ]; then
        echo "（程序退出代码：$status）"
    fi
} | sed 's/$/\r/' | iconv -c -f UTF-8 -t GB18030 >>Result
