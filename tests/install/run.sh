#!/usr/bin/env bash
# The program as a user installs it: builds the Debian package (cpack), installs into a
# staging root with DESTDIR under another prefix, unpacks the package, and checks both trees
# with the build folder out of reach (checks.sh). Needs a finished build in build/.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=$(realpath build)
work=$(mktemp -d "${TMPDIR:-/tmp}/vardik-install-XXXXXX")
trap 'rm -rf "$work"' EXIT

(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log" >&2; exit 1; }
deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' "$work/cpack.log")
[[ -f $deb ]] || { echo "tests/install: cpack named no package" >&2; cat "$work/cpack.log" >&2; exit 1; }
echo "tests/install: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "tests/install: depends on $(dpkg-deb -f "$deb" Depends | tr ',' '\n' | wc -l) packages found from the linked libraries"

DESTDIR="$work/staged" cmake --install "$build" --prefix /opt/vardik >"$work/install.log"
dpkg-deb -x "$deb" "$work/unpacked"

# The build folder out of reach: an empty folder mounted over it, in a mount namespace of
# this run only; where none can be made (no privilege for it), the folder is moved aside.
mkdir "$work/probe"
if unshare --mount --propagation private mount -t tmpfs none "$work/probe" 2>/dev/null; then
  unshare --mount --propagation private bash -c \
    'mount -t tmpfs -o ro,size=1m vardik-hidden-build "$1" && shift && exec bash "$@"' \
    hide "$build" tests/install/checks.sh "$build" "$work/staged/opt/vardik" "$work/unpacked/usr"
else
  aside="$build.out-of-reach.$$"
  mv "$build" "$aside"
  trap 'mv "$aside" "$build"; rm -rf "$work"' EXIT
  bash tests/install/checks.sh "$build" "$work/staged/opt/vardik" "$work/unpacked/usr"
fi
