#!/usr/bin/env bash
# check-metainfo.sh APPSTREAMCLI METAINFO VERSION SCREENSHOTS: the metainfo validates strictly
# (offline), every screenshot it names is in the folder SCREENSHOTS that its addresses serve,
# and its newest release is the version being built, so a release never ships without notes.
set -euo pipefail
appstreamcli=$1 metainfo=$2 version=$3 screenshots=$4
"$appstreamcli" validate --no-net --strict --explain "$metainfo"
for picture in $(grep -o '<image[^>]*>[^<]*' "$metainfo" | sed 's/.*>//'); do
  [ -f "$screenshots/$(basename "$picture")" ] || { echo "no $(basename "$picture") in $screenshots" >&2; exit 1; }
done
newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -1 | cut -d'"' -f2)
if [ "$newest" != "$version" ]; then
  echo "the newest release in $metainfo is '$newest', the project is $version: add its release notes" >&2
  exit 1
fi
