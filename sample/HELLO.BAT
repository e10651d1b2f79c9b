# HELLO, a door that runs as a child of the node (DOORS.DEF): it reads DOOR.SYS, greets the
# caller, asks one question and hands back a level raise and the new city in DOUT<node>.DEF.
# The node gives the caller's line raw: the door sets the line editing it wants.
node=${1:-1}
stty icanon echo icrnl opost onlcr 2>/dev/null
name=$(sed -n '10p' DOOR.SYS | tr -d '\r')
city=$(sed -n '11p' DOOR.SYS | tr -d '\r' | sed 's/ *$//')
printf '\r\nHello, %s of %s!\r\n' "$name" "$city"
printf 'Which city do you call from now? '
IFS= read -r answer
answer=$(printf '%s' "$answer" | tr -d '\r",' | tr a-z A-Z | cut -c1-24)
[ -n "$answer" ] || answer=$city
printf 'SL,+5\r\n"UR(63:24)","%s"\r\n' "$answer" > "DOUT$node.DEF"
printf 'Thank you, back to the board.\r\n'
