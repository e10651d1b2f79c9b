#!/bin/sh
# Upload test of a ZIP: $1 the upload, $2 the check file, $3 the port, $4 the extension.
# A bad archive leaves "bad" in the check file; FILE_ID.DIZ goes to NODE<id>DIZ beside it.
unzip -tqq "$1" >/dev/null 2>&1 || echo bad > "$2"
id=${2##*/VCHK}
diz="$(dirname "$2")/NODE${id}DIZ"
unzip -p "$1" FILE_ID.DIZ > "$diz" 2>/dev/null
[ -s "$diz" ] || rm -f "$diz"
