#!/bin/sh
# The package built on this release, installed with apt as a user installs
# it, writes the same bytes as the package built on another release, for the
# defaults and every setting of the exactness table:
#   same_files_across_releases.sh THIS_DEB OTHER_DEB
# Run as root, in a system where installing is what is wanted (the
# release root of scripts/test). THIS_DEB may be a pattern.
set -eu
# shellcheck disable=SC2086 # the pattern names one file
this=$(realpath $1)
other=$(realpath "$2")
dir=$(mktemp -d "${TMPDIR:-/tmp}/orvanta-releases-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# Whatever orvanta the root holds already (an earlier run's, of the same
# version or another) gives way to this one.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  --reinstall --allow-downgrades "$this" >/dev/null
installed=$(dpkg-query -W -f='${Version}' orvanta)
echo "installed orvanta $installed with apt: $(command -v orvanta-cli)"
dpkg-deb -x "$other" "$dir/other"
"$(dirname "$0")/../cli/same_files_as_host.sh" /usr/bin/orvanta-cli "$dir/other/usr/bin/orvanta-cli" \
  "$(dirname "$0")/../engine/exact_settings.txt"
