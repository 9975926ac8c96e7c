#!/usr/bin/env bash
# The memory of the desktop program and all its child processes, typed at
# under a virtual display as a traveller does.
#
#   scripts/desktop-memory.sh PROGRAM offline|online [ROUNDS]
#
# offline: the vendor's and the ticketing service's hosts are a loopback port
#          on which nothing listens.
# online:  the vendor is a small server on loopback answering every page with
#          a page of its own (the "VendorHost" setting points the program at it).
# Each round asks one 站站 query (北京→上海), one 车次 query (G1) and one 车站
# query (北京), each followed by a click on its first row that opens the stops
# window. Prints the resident (RSS) and proportional (PSS) memory summed over
# the program's process tree after start and after the rounds, and the number
# of processes.
# SHOTS=DIR keeps screenshots: after start, and after each query and its
# click in the first round.
# Needs Xvfb, xdotool, x11-utils (xwininfo), imagemagick (import) and python3; a fresh HOME each run.
set -uo pipefail
[ $# -ge 2 ] || { sed -n '2,17p' "$0"; exit 2; }
prog=$(readlink -f "$1") mode=$2 rounds=${3:-20}
for t in Xvfb xdotool xwininfo python3 import; do command -v $t >/dev/null || { echo "missing: $t"; exit 2; }; done

disp=""; for n in $(seq 40 69); do [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] || { disp=:$n; break; }; done
[ -n "$disp" ] || { echo "no free display"; exit 2; }
home=$(mktemp -d)
Xvfb "$disp" -screen 0 1400x900x24 >/dev/null 2>&1 & xvfb=$!
app="" server=""
finish() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  rm -rf "$home"
}
trap finish EXIT
export DISPLAY=$disp

port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
if [ "$mode" = online ]; then
  python3 - "$port" <<'EOF' >/dev/null 2>&1 &
import http.server, sys
page = ('<html><head><meta http-equiv="Content-Type" content="text/html; charset=gb2312">'
        '<title>2026.12.01</title></head><body><h3>广告</h3><p>车票代售点</p></body></html>').encode('gbk')
class Vendor(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header('Content-Type', 'text/html')
        self.send_header('Content-Length', str(len(page)))
        self.end_headers()
        self.wfile.write(page)
    def log_message(self, *args):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[1])), Vendor).serve_forever()
EOF
  server=$!
fi
mkdir -p "$home/.config"
printf '[General]\nVendorHost=http://127.0.0.1:%s\nTicketingHost=http://127.0.0.1:%s\n' "$port" "$port" >"$home/.config/WEXUR_YP.conf"
sleep 1

HOME=$home no_proxy=127.0.0.1 NO_PROXY=127.0.0.1 "$prog" >"$home/program.log" 2>&1 & app=$!
# The program's main window: its largest visible window. The window system
# may give it a new id (a window that takes the browser engine's view is
# made anew), so it is looked up before each query.
find_window() {
  local best="" area=0 w
  for w in $(xdotool search --pid "$app" --onlyvisible --name . 2>/dev/null); do
    eval "$(xdotool getwindowgeometry --shell "$w" 2>/dev/null)" || continue
    [ $((WIDTH * HEIGHT)) -gt $area ] && { area=$((WIDTH * HEIGHT)); best=$w; ox=$X; oy=$Y; }
  done
  win=$best
  [ -n "$win" ] && [ $area -ge 300000 ]
}
win="" ox=0 oy=0
for _ in $(seq 1 200); do find_window && break; sleep 0.1; done
[ -n "$win" ] || { echo "no window appeared"; cat "$home/program.log"; exit 1; }
[ -n "${VERBOSE:-}" ] && echo "window at $ox,$oy"

# The pids of the program and all its descendants.
tree() {
  local all=("$app") i=0
  while [ $i -lt ${#all[@]} ]; do
    for c in $(cat /proc/"${all[$i]}"/task/*/children 2>/dev/null); do all+=("$c"); done
    i=$((i + 1))
  done
  echo "${all[@]}"
}
# RSS and PSS (MB) summed over the tree, and how many processes.
measure() {
  local rss=0 pss=0 n=0
  for p in $(tree); do
    local r s
    r=$(awk '/^VmRSS:/ {print $2}' /proc/"$p"/status 2>/dev/null) || continue
    s=$(awk '/^Pss:/ {print $2}' /proc/"$p"/smaps_rollup 2>/dev/null)
    rss=$((rss + ${r:-0})); pss=$((pss + ${s:-0})); n=$((n + 1))
  done
  printf '%-34s RSS %4d MB  PSS %4d MB  processes %d\n' "$1" $((rss / 1024)) $((pss / 1024)) "$n"
}
key() { xdotool key --window "$win" --delay 40 "$@"; sleep 0.3; }
text() { xdotool type --window "$win" --delay 60 -- "$1"; sleep 0.3; }
# The first row of the result grid, below the grid's header.
click_first_row() {
  xdotool mousemove $((ox + ${ROW_X:-400})) $((oy + ${ROW_Y:-168})) click 1; sleep 0.6
  xdotool windowfocus "$win" 2>/dev/null; sleep 0.2
}

shots=${SHOTS:-}
[ -n "$shots" ] && mkdir -p "$shots"
shot() { [ -n "$shots" ] && [ "$2" = 1 ] && import -window root "$shots/$1.png"; }
sleep 4  # the timetable loads and the panes show their local pages
shot start 1
measure "after start ($mode)"
for r in $(seq 1 "$rounds"); do
  find_window || { echo "the main window is gone in round $r"; exit 1; }
  key F1; text "北京"; key Return; text "上海"; key Return; sleep 0.4; shot journey "$r"; click_first_row; shot journey-stops "$r"
  find_window; key F3; text "G1"; key Return; sleep 0.3; shot train "$r"; click_first_row; shot train-stops "$r"
  find_window; key F4; text "北京"; key Return; sleep 0.6; shot station "$r"; click_first_row; shot station-stops "$r"
  kill -0 "$app" 2>/dev/null || { echo "the program ended in round $r"; cat "$home/program.log"; exit 1; }
done
sleep 2
measure "after $rounds rounds ($mode)"
[ -n "${VERBOSE:-}" ] && tail -n 20 "$home/program.log"
exit 0
