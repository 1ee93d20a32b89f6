#!/usr/bin/env bash
# check-package.sh CPACK BUILD SOURCE APP-ID VERSION: builds the Debian package from BUILD,
# unpacks it into a scratch root with dpkg-deb -x and runs the programs from there: nothing of
# SOURCE or BUILD may be in any packaged file, the tool seals and unseals photos, the
# application starts without a display and reads its resources from the scratch root, and from
# nowhere else.
set -euo pipefail
cpack=$1 build=$(cd "$2" && pwd) source=$(cd "$3" && pwd) app_id=$4 version=$5

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vlt-package-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
say() { echo "check-package: $*"; }
fail() { echo "check-package: FAILED: $*" >&2; exit 1; }

if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
  cat "$scratch/cpack.log" >&2
  fail "cpack"
fi
deb=$(find "$scratch/out" -maxdepth 1 -name '*.deb')
[ "$(basename "$deb")" = "vaultshot_${version}_$(dpkg --print-architecture).deb" ] || fail "package file is '$deb'"
depends=$(dpkg-deb --field "$deb" Depends)
say "Depends: $depends"
for needed in libc6 libqt6widgets6 libqt6dbus6 libqt6sql6 libssl3 zlib1g \
              qt6-image-formats-plugins libqt6svg6 libqt6sql6-sqlite fonts-dejavu-core dbus; do
  grep -qE "(^|, )$needed( |,|$)" <<<"$depends" || fail "Depends lacks $needed"
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
usr="$root/usr"
for file in bin/vaultshot bin/vaultshot-tool bin/iphoto-standin \
            share/vaultshot/scripts/AddVLTKW.applescript share/vaultshot/help/index.html \
            "share/applications/$app_id.desktop" share/applications/com.apple.iPhoto.desktop \
            "share/metainfo/$app_id.metainfo.xml" "share/icons/hicolor/scalable/apps/$app_id.svg" \
            share/man/man1/vaultshot.1.gz share/man/man1/vaultshot-tool.1.gz \
            share/man/man1/iphoto-standin.1.gz share/bash-completion/completions/vaultshot-tool; do
  [ -f "$usr/$file" ] || fail "the package has no /usr/$file"
done
# The menu entries start programs that the package holds.
for entry in "$usr/share/applications/"*.desktop; do
  program=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
  [ -x "$usr/bin/$program" ] || fail "$(basename "$entry") starts '$program', which is not in /usr/bin"
done
for size in 16 22 24 32 48 64 128 256 512; do
  [ -f "$usr/share/icons/hicolor/${size}x$size/apps/$app_id.png" ] || fail "no $size px icon"
done
if grep -rlF -e "$source" -e "$build" "$root" >"$scratch/leaks"; then
  fail "paths of the source or build tree are in: $(cat "$scratch/leaks")"
fi

# A clean environment: no display, a private home, nothing that points at resources.
home="$scratch/home"
mkdir -p -m 700 "$home"
run() {
  env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home" LANG=C.UTF-8 "$@"
}
for program in vaultshot vaultshot-tool iphoto-standin; do
  [ "$(run "$usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
  run "$usr/bin/$program" --help | grep -q "^Usage: $program" || fail "$program --help"
done

mkdir "$scratch/sample"
run "$usr/bin/iphoto-standin" --create-sample "$scratch/sample" >/dev/null || fail "iphoto-standin --create-sample"
originals=$(dirname "$(find "$scratch/sample" -path '*/Originals/*' -name Sunset.jpg)")
for name in Sunset.jpg Harbour.png Meadow.tif; do
  photo="$scratch/$name"
  cp "$originals/$name" "$photo"
  run "$usr/bin/vaultshot-tool" seal --password-stdin "$photo" <<<"kelp dust" >/dev/null || fail "seal $name"
  cmp -s "$photo" "$originals/$name" && fail "$name unchanged by seal"
  run "$usr/bin/vaultshot-tool" inspect "$photo" | grep -q sealed || fail "inspect $name"
  run "$usr/bin/vaultshot-tool" unseal --password-stdin "$photo" <<<"kelp dust" >/dev/null || fail "unseal $name"
  cmp -s "$photo" "$originals/$name" || fail "$name not restored byte for byte"
done
say "the tool sealed and unsealed JPEG, PNG and TIFF photos"

check=$(run "$usr/bin/vaultshot" --check-resources 2>/dev/null) || fail "--check-resources: $check"
[ "$(head -1 <<<"$check")" = "resources: $usr/share/vaultshot" ] || fail "resources read from elsewhere: $check"
# Without the installed resources there is nothing to fall back to.
mv "$usr/share/vaultshot" "$usr/share/vaultshot.away"
if run "$usr/bin/vaultshot" --check-resources >"$scratch/away" 2>/dev/null; then
  fail "resources found with share/vaultshot moved away: $(cat "$scratch/away")"
fi
grep -q "missing: AddVLTKW.applescript" "$scratch/away" || fail "no missing script reported: $(cat "$scratch/away")"
say "the application read its resources from $usr/share/vaultshot and nowhere else"
