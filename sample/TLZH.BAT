#!/bin/sh
# Upload test of an LZH: $1 the upload, $2 the check file.
lhasa t "$1" >/dev/null 2>&1 || echo bad > "$2"
