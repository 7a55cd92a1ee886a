#!/usr/bin/env bash
# Builds the Debian package (debian/, with `dpkg-buildpackage -us -uc -b`) from a copy of the
# sources in build-package/, so that nothing is written beside the work tree; checks it with
# lintian, which must report no error; unpacks it into a scratch root with dpkg -x and runs
# torv --version and a headless show of the installed samples from there.
#   scripts/package.sh    leaves build-package/torv_VERSION_ARCH.deb; exit code 0 when all passed
# TORV_JOBS=N sets the build's parallel jobs (default: every processor).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$here/scripts/deps.sh"
torv_need_packages "${TORV_BUILD_PACKAGES[@]}" "${TORV_PACKAGE_PACKAGES[@]}"
jobs="${TORV_JOBS:-$(nproc)}"
out="$here/build-package"
rm -rf "$out"
mkdir -p "$out/src"

# The sources: git's files (tracked, and new ones not ignored) when this is a work tree, else
# everything but the build folders.
if git -C "$here" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$here" && git ls-files -z -co --exclude-standard |
    tar --null --ignore-failed-read -T - -cf -) 2>/dev/null | tar -xf - -C "$out/src"
else
  tar -C "$here" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$out/src"
fi

echo "package: dpkg-buildpackage -us -uc -b (log: $out/build.log)"
if ! (cd "$out/src" && dpkg-buildpackage -us -uc -b -j"$jobs") >"$out/build.log" 2>&1; then
  tail -n 40 "$out/build.log"
  echo "package: the build failed"
  exit 1
fi
version="$(dpkg-parsechangelog -l "$here/debian/changelog" -S Version)"
deb="$out/torv_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "package: $deb was not made"; exit 1; }

# lintian: every tag is shown; an error fails.
if ! lintian --fail-on error --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1; then
  cat "$out/lintian.log"
  echo "package: lintian reports errors"
  exit 1
fi
sed 's/^/lintian: /' "$out/lintian.log"

# From the unpacked package: the version, and a headless show of the samples with a snapshot of
# each screen (every picture and the credits box).
root="$out/root"
dpkg -x "$deb" "$root"
torv="$root/usr/bin/torv"
have="$("$torv" --version)"
[ "$have" = "torv $version" ] || [ "$have" = "torv ${version%-*}" ] ||
  { echo "package: torv --version says \"$have\""; exit 1; }
shots="$out/shots"
if ! TORV_DISPLAY=none TORV_CLOCK=virtual TORV_SNAPSHOT="$shots" \
    "$torv" --delay 0 "$root/usr/share/doc/torv/samples" </dev/null; then
  echo "package: the show of the installed samples failed"
  exit 1
fi
count="$(find "$shots" -name '*.png' | wc -l)"
[ "$count" -ge 4 ] || { echo "package: $count snapshots, want at least 4"; exit 1; }
echo "package: $(basename "$deb"), $(dpkg-deb -c "$deb" | grep -vc '/$') files; lintian: no error;" \
  "$have; the installed samples' show: $count snapshots"
