# BIDI.BAT, the board's two-way protocol (PROTO.DEF, T)wo-way Zmodem): one run on the caller's
# line moves the caller's downloads and uploads. lrzsz's sz sends the files of the download
# list, then rz takes what the caller sends; the caller's side runs its receiver and then its
# sender. The node's protocol log XFER<node>.DEF gets a line a file in SEND.BAT's layout:
#   status bytes rate "bps" cps "cps" errors "errors" 0 1024 NAME
# status Z (sent) or E (not) for the files sent, H (received) or L (not) for the files
# received; the node reads the downloads' lines with "1=E-11" and leaves the H lines to the
# upload. Received files land in the node's receiving directory NODE<node>RECV below the
# upload directory, never in the upload directory itself; rz runs restricted (-R: no paths,
# no "..") and protects what is there (-p); it never runs the sender's commands (no -C).
# Arguments: the node's id; "@" and the host path of the download list (one host path a
# line; empty when the caller takes nothing); the upload directory's host path.
node=$1
what=$2
where=$3
case $node in ''|*[!0-9A-Za-z]*) exit 2 ;; esac
case $what in @?*) ;; *) exit 2 ;; esac
[ -n "$where" ] || exit 2
log="$PWD/XFER$node.DEF"
rm -f "$log"
cr=$(printf '\r')
set --
if [ -f "${what#@}" ]; then
  while IFS= read -r f || [ -n "$f" ]; do
    f=${f%"$cr"}
    [ -n "$f" ] && set -- "$@" "$f"
  done < "${what#@}"
fi
dir="$where/NODE${node}RECV"
mkdir -p -- "$dir" || exit 1
# One line of the log: status, file, seconds the run took.
entry() {
  size=$(wc -c < "$2" 2>/dev/null) || size=0
  cps=$(( size / $3 ))
  printf '%s %8d %6d bps %6d cps %3d errors %5d %5d %s\n' "$1" "$size" $(( cps * 10 )) "$cps" 0 0 1024 \
    "$(basename -- "$2")" >> "$log"
}
sent=0
if [ $# -gt 0 ]; then
  # As in SEND.BAT: the sender reads the line through a pipe, so that its flush as it ends
  # throws away nothing the caller has not had.
  pipes=$(mktemp -d) || exit 1
  mkfifo -m 600 "$pipes/in" || { rmdir "$pipes"; exit 1; }
  exec 4<&0
  cat <&4 > "$pipes/in" &
  reader=$!
  exec 4<&-
  start=$(date +%s)
  sz -q -- "$@" < "$pipes/in"
  sent=$?
  kill "$reader" 2>/dev/null
  wait "$reader" 2>/dev/null
  rm -rf "$pipes"
  secs=$(( $(date +%s) - start ))
  [ "$secs" -gt 0 ] || secs=1
  if [ "$sent" -eq 0 ]; then st=Z; else st=E; fi
  for f in "$@"; do entry "$st" "$f" "$secs"; done
fi
start=$(date +%s)
( cd -- "$dir" && exec rz -R -p -u -q )
received=$?
secs=$(( $(date +%s) - start ))
[ "$secs" -gt 0 ] || secs=1
if [ "$received" -eq 0 ]; then st=H; else st=L; fi
for f in "$dir"/*; do
  [ -f "$f" ] && entry "$st" "$f" "$secs"
done
[ "$sent" -eq 0 ] && [ "$received" -eq 0 ]
