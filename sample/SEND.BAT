# SEND.BAT, the sending side of the board's lrzsz protocols (PROTO.DEF): sends the caller's
# download with sz, sb or sx on the caller's line (standard input and output) and writes the
# node's protocol log XFER<node>.DEF, one line a file:
#   status bytes rate "bps" cps "cps" errors "errors" 0 1024 NAME
# with status Z when the program reported success, E when not (word 1, failure E, name word
# 11: "1=E-11" in field 11).
# Arguments: sz, sb or sx; the node's id; the file's host path, or "@" and the host path of a
# list of files, one a line (sx sends the first).
prog=$1
node=$2
what=$3
case $prog in sz|sb|sx) ;; *) exit 2 ;; esac
case $node in ''|*[!0-9A-Za-z]*) exit 2 ;; esac
log="XFER$node.DEF"
rm -f "$log"
cr=$(printf '\r')
set --
case $what in
  @*)
    while IFS= read -r f || [ -n "$f" ]; do
      f=${f%"$cr"}
      [ -n "$f" ] && set -- "$@" "$f"
    done < "${what#@}"
    ;;
  *) set -- "$what" ;;
esac
[ $# -gt 0 ] || exit 1
if [ "$prog" = sx ]; then set -- "$1"; fi
# The program reads the line through a pipe: lrzsz empties the line's queues as it ends, and
# on a pseudo-terminal (a network caller's relay) that throws away its last "OO" before the
# caller has it; the caller's rz then waits on and swallows what the node sends next.
pipes=$(mktemp -d) || exit 1
mkfifo -m 600 "$pipes/in" || { rmdir "$pipes"; exit 1; }
exec 4<&0
cat <&4 > "$pipes/in" &
reader=$!
exec 4<&-
start=$(date +%s)
"$prog" -q -- "$@" < "$pipes/in"
status=$?
kill "$reader" 2>/dev/null
wait "$reader" 2>/dev/null
rm -rf "$pipes"
secs=$(( $(date +%s) - start ))
[ "$secs" -gt 0 ] || secs=1
if [ "$status" -eq 0 ]; then st=Z; else st=E; fi
for f in "$@"; do
  size=$(wc -c < "$f" 2>/dev/null) || size=0
  cps=$(( size / secs ))
  printf '%s %8d %6d bps %6d cps %3d errors %5d %5d %s\n' "$st" "$size" $(( cps * 10 )) "$cps" 0 0 1024 \
    "$(basename -- "$f")" >> "$log"
done
exit "$status"
