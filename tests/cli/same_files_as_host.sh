#!/bin/sh
# A cross-built orvanta-cli (run through the emulator) and this machine's
# build write byte-identical files: every integer of the header, the
# samples and the trailer is stored little-endian whatever the host's byte
# order, and the synthesis is exact on either machine.
#   same_files_as_host.sh CROSS_CLI HOST_CLI
# The files are written in a scratch folder of its own, removed at the end.
set -eu
cross=$(realpath "$1")
host=$(realpath "$2")
dir=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-cross-XXXXXX")
trap 'rm -rf "$dir"' EXIT
cd "$dir"

failures=0
# One case per line: a name, then the options. The first is the defaults,
# the two 10-second ones at 44100 the longest files of each sample size.
cases='
defaults
longest-16bit    -m stereo -b 16 -r 44100 -l 10 -L 440 -R 1000
longest-8bit     -m stereo -b 8 -r 44100 -l 10 -L 10000 -R 0 -s square
mono-8bit        -m mono -b 8 -r 11025 -l 0.3 -L 440 -s square
mono-16bit       -m mono -b 16 -r 11025 -l 2.6 -L 10000
stereo-8bit      -m stereo -b 8 -r 22050 -l 1.3 -L 1 -R 9999
mono-16bit-long  -m mono -b 16 -r 44100 -l 10 -L 7 -s square
'
while read -r name options; do
  [ -n "$name" ] || continue
  # shellcheck disable=SC2086 # the options are words
  "$cross" "cross-$name.wav" $options -q || { echo "$name: cross-built orvanta-cli failed ($?)"; failures=$((failures + 1)); continue; }
  # shellcheck disable=SC2086
  "$host" "host-$name.wav" $options -q
  if cmp "host-$name.wav" "cross-$name.wav"; then
    echo "$name: $(wc -c < "host-$name.wav") bytes, identical"
  else
    failures=$((failures + 1))
  fi
done <<END
$cases
END

# The same through a pipe: standard output is written by the same blocks.
"$cross" - -m stereo -b 16 -r 22050 -l 4.7 -L 3000 -R 7 -q > cross-stdout.wav
"$host" - -m stereo -b 16 -r 22050 -l 4.7 -L 3000 -R 7 -q > host-stdout.wav
if cmp host-stdout.wav cross-stdout.wav; then
  echo "stdout: $(wc -c < host-stdout.wav) bytes, identical"
else
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || { echo "$failures case(s) differ"; exit 1; }
