# RECV.BAT, the receiving side of the board's lrzsz protocols (PROTO.DEF): receives the
# caller's upload with rz, rb or rx on the caller's line (standard input and output) and writes
# the node's protocol log XFER<node>.DEF in the node's directory, a line a file received, in
# SEND.BAT's layout. Files land in the node's receiving directory NODE<node>RECV below the
# upload directory, never in the upload directory itself; the node takes them from there.
# rz and rb run restricted (-R: no paths, no "..") and protect what is there (-p); they never
# run the sender's commands (no -C).
# Arguments: rz or rb, the node's id and the upload directory's host path; or rx, the node's
# id and the host path of the file (in the receiving directory).
prog=$1
node=$2
where=$3
case $node in ''|*[!0-9A-Za-z]*) exit 2 ;; esac
log="$PWD/XFER$node.DEF"
rm -f "$log"
start=$(date +%s)
case $prog in
  rz|rb)
    dir="$where/NODE${node}RECV"
    mkdir -p -- "$dir" && cd -- "$dir" || exit 1
    "$prog" -R -p -u -q
    status=$?
    ;;
  rx)
    dir=$(dirname -- "$where")
    rx -q -- "$where"
    status=$?
    ;;
  *) exit 2 ;;
esac
secs=$(( $(date +%s) - start ))
[ "$secs" -gt 0 ] || secs=1
if [ "$status" -eq 0 ]; then st=Z; else st=E; fi
for f in "$dir"/*; do
  [ -f "$f" ] || continue
  size=$(wc -c < "$f" 2>/dev/null) || size=0
  cps=$(( size / secs ))
  printf '%s %8d %6d bps %6d cps %3d errors %5d %5d %s\n' "$st" "$size" $(( cps * 10 )) "$cps" 0 0 1024 \
    "$(basename -- "$f")" >> "$log"
done
exit "$status"
