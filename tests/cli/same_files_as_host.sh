#!/bin/sh
# A cross-built orvanta-cli (run through the emulator) and this machine's
# build write byte-identical files: every integer of the header, the
# samples and the trailer is stored little-endian whatever the host's byte
# order, and the synthesis is exact on either machine.
#   same_files_as_host.sh CROSS_CLI HOST_CLI SETTINGS
# SETTINGS is the table of tests/engine/exact_settings.txt (one setting a
# line: name, mode, bits, rate, seconds, left, right, shape), which the
# engine's exactness test checks sample by sample; the defaults come first.
# The files are written in a scratch folder of its own, removed at the end.
set -eu
cross=$(realpath "$1")
host=$(realpath "$2")
table=$(realpath "$3")
dir=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-cross-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

failures=0
compare() {  # NAME OPTIONS...
  name=$1
  shift
  "$cross" "cross-$name.wav" "$@" -q </dev/null || { echo "$name: cross-built orvanta-cli failed ($?)"; failures=$((failures + 1)); return 0; }
  "$host" "host-$name.wav" "$@" -q </dev/null
  if cmp "host-$name.wav" "cross-$name.wav"; then
    echo "$name: $(wc -c < "host-$name.wav") bytes, identical"
  else
    failures=$((failures + 1))
  fi
  rm -f "host-$name.wav" "cross-$name.wav"
}

compare defaults
settings=0
while read -r name mode bits rate seconds left right shape; do
  case $name in '' | '#'*) continue ;; esac
  compare "$name" -m "$mode" -b "$bits" -r "$rate" -l "$seconds" -L "$left" -R "$right" -s "$shape"
  settings=$((settings + 1))
done < "$table"
[ "$settings" -gt 0 ] || { echo "no settings in $table"; exit 1; }

# The same through a pipe: standard output is written by the same blocks.
"$cross" - -m stereo -b 16 -r 22050 -l 4.7 -L 3000 -R 7 -q > cross-stdout.wav
"$host" - -m stereo -b 16 -r 22050 -l 4.7 -L 3000 -R 7 -q > host-stdout.wav
if cmp host-stdout.wav cross-stdout.wav; then
  echo "stdout: $(wc -c < host-stdout.wav) bytes, identical"
else
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) differ"; exit 1; }
