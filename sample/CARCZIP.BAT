#!/bin/sh
# ARC to ZIP in the upload directory: $1 the name part, $2 the node.
rm -rf "conv$2" && mkdir "conv$2" && cd "conv$2" && nomarch "../$1.ARC" >/dev/null 2>&1 &&
  zip -q "../$1.ZIP" * && cd .. && rm -rf "conv$2"
