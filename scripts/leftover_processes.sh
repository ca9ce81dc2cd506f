#!/usr/bin/env bash
# Usage: leftover_processes.sh <run id> [seconds]
#
# Finds the processes a test run left behind: test.sh starts the run with
# MV_TEST_RUN=<run id> in its environment, so every process the run started
# (test programs, the game, Xvfb, xdotool, helpers) carries it, whoever its
# parent is now. Processes still ending get up to [seconds] (default 10) to
# go. Those still there are listed, then ended (TERM, then KILL), and the
# answer is 1; 0 when none is left.
set -u

if [ $# -lt 1 ] || [ -z "$1" ]; then
  echo "usage: $0 <run id> [seconds]" >&2
  exit 2
fi
# Neither this script nor what it runs may carry a marker itself: the
# process's environment as it started is what /proc shows.
if [ -n "${MV_TEST_RUN+set}" ]; then
  exec env -u MV_TEST_RUN bash "$0" "$@"
fi
marker="MV_TEST_RUN=$1"
seconds="${2:-10}"

# The ids of the processes whose environment holds the marker; a process
# that ended meanwhile (or a zombie, whose environment reads empty) is not
# one.
marked() {
  grep -lszxF -- "$marker" /proc/[0-9]*/environ | sed -e 's|^/proc/||' -e 's|/environ$||'
}

left=$(marked)
for ((tenth = 0; tenth < seconds * 10 && ${#left} > 0; ++tenth)); do
  sleep 0.1
  left=$(marked)
done
[ -z "$left" ] && exit 0

echo "Processes left running by the test run ($marker):" >&2
# shellcheck disable=SC2086
ps -o pid=,ppid=,etime=,args= -p "$(echo $left | tr ' ' ',')" >&2
# shellcheck disable=SC2086
kill -TERM $left 2>/dev/null
for ((tenth = 0; tenth < 30; ++tenth)); do
  [ -z "$(marked)" ] && break
  sleep 0.1
done
remaining=$(marked)
# shellcheck disable=SC2086
[ -n "$remaining" ] && kill -KILL $remaining 2>/dev/null
exit 1
