#!/usr/bin/env bash
# package_test.sh BUILD_DIR FIXTURE WORK: builds the Debian package from BUILD_DIR, unpacks it
# into WORK, runs the unpacked quorvinocr-cli on FIXTURE from a scratch folder with a bare
# environment (no library path, no build tree on PATH), compares its subtitles with those of the
# build tree's program, and runs lintian on the package (errors fail, warnings are allowed).
set -euo pipefail
build=$1 fixture=$2 work=$3
rm -rf "$work"
mkdir -p "$work/home/config" "$work/scratch"
cd "$work"

if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >cpack.log 2>&1; then
  cat cpack.log
  exit 1
fi
deb=$(echo "$work"/out/quorvinocr_*_amd64.deb)
[[ -f "$deb" ]] || { echo "no quorvinocr_<version>_amd64.deb in $work/out"; ls "$work/out"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
dpkg-deb -I "$deb" control | sed 's/^/  /'
dpkg-deb -x "$deb" root

# Nothing of the build tree or the dependency cache is asked for by the unpacked programs.
for f in root/usr/lib/quorvinocr/QuorvinOCR root/usr/lib/quorvinocr/quorvinocr-cli root/usr/lib/quorvinocr/lib*.so.*; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -v '\[\$ORIGIN\]'; then
    echo "$f: run path outside the package"
    exit 1
  fi
done

bare() {
  env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_RUNTIME_DIR="$work/home" \
    QT_QPA_PLATFORM=offscreen OMP_WAIT_POLICY=PASSIVE "$@"
}
cd "$work/scratch"
bare "$work/root/usr/bin/quorvinocr-cli" extract "$fixture" --to 4 --out "$work/installed.srt" --quiet
bare "$build/bin/quorvinocr-cli" extract "$fixture" --to 4 --out "$work/built.srt" --quiet
cd "$work"
grep -q -- ' --> ' installed.srt || { echo "the unpacked program wrote no subtitles"; exit 1; }
cmp installed.srt built.srt

# The desktop's files are where the desktop looks for them.
for f in usr/bin/quorvinocr usr/share/applications/com.orvalle.QuorvinOCR.desktop usr/share/mime/packages/quorvinocr.xml \
         usr/share/metainfo/com.orvalle.QuorvinOCR.metainfo.xml usr/share/pixmaps/quorvinocr.png \
         usr/lib/quorvinocr/ppOCRModel/det.onnx usr/lib/quorvinocr/models/silerovad/silero_vad.onnx; do
  [[ -e "root/$f" ]] || { echo "missing in the package: $f"; exit 1; }
done

lintian --fail-on error --no-tag-display-limit "$deb"
