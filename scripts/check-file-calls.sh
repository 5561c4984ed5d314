#!/usr/bin/env bash
# Fails when a 32-bit file position or size call is in the sources. Past 4 GiB such a call
# fails on Windows (not under Wine, so no other test sees it), and a join that goes on after
# it writes over the start of a file.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
calls='SetFilePointer|GetFileSize|GetCompressedFileSize[AW]?|fseek|ftell|lseek|_lseek|_llseek|_tell'
git -C "$root" grep --untracked -n -w -E "$calls" -- src
case $? in
  0) echo "32-bit file calls above: use SetFilePointerEx and GetFileSizeEx" >&2; exit 1 ;;
  1) exit 0 ;;
  *) echo "cannot search the sources" >&2; exit 1 ;;
esac
