# GAME, a door that runs outside the node: the node leaves through the exit batch file, which
# runs this and then the node again.
stty opost onlcr 2>/dev/null
printf '\r\nA game would run here for node %s.\r\n' "${1:-1}"
