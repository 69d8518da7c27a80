#!/usr/bin/env bash
# check_signature.sh [BUILD_DIR]: runs the built morvala-bench and morvala-perft on the numbers
# of tools/signature.txt and fails when one of them differs.
set -u -o pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
status=0
while read -r kind a b c d; do
  case $kind in
    bench)
      got=$("$build/morvala-bench" "$a" | sed -n 's/^Nodes searched: //p')
      want=$b label="bench depth $a" ;;
    strongbench)
      got=$("$build/morvala-bench" --strong "$a" | sed -n 's/^Nodes searched: //p')
      want=$b label="strong bench depth $a" ;;
    perft)
      got=$("$build/morvala-perft" "$d" "$b" | sed -n 's/^nodes //p')
      want=$c label="perft $a depth $b" ;;
    *) continue ;;
  esac
  if [ "$got" = "$want" ]; then
    echo "$label: $got"
  else
    echo "$label: got '${got}', expected $want" >&2
    status=1
  fi
done < <(grep -v '^#' "$here/signature.txt")
exit $status
