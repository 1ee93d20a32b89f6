#!/usr/bin/env bash
# Draws the pictures the main window's preview shows when it has no photo to show, as small
# JPEG files in resources/pictures/ (the ones with words in resources/pictures/en/). Run it
# again after changing a picture here; the results are committed.
set -euo pipefail
cd "$(dirname "$0")/../resources/pictures"
mkdir -p en

font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
size=256x256

# picture NAME BACKGROUND DRAWING CAPTION
picture() {
  local name=$1 background=$2 drawing=$3 caption=$4
  convert -size "$size" "xc:$background" \
    -fill white -stroke '#8a8a8a' -strokewidth 6 -draw "$drawing" \
    -stroke none -fill '#5a5a5a' -font "$font" -pointsize 17 -gravity south -annotate +0+22 "$caption" \
    -strip -quality 82 "$name.jpg"
}

frame='roundrectangle 58,46 198,166 12,12'
picture iPhotoStopped '#ececec' "$frame line 78,66 178,146 line 178,66 78,146" 'iPhoto is not running'
picture iPhotoNoSelection '#f4f4f4' "$frame" 'Nothing selected'
picture iPhotoAlbumSelection '#eef3f8' \
  "roundrectangle 74,40 214,150 10,10 roundrectangle 58,52 198,162 10,10 roundrectangle 42,64 182,174 10,10" \
  'Album selected'
picture iPhotoMultiSelection '#eef5ee' \
  "roundrectangle 30,60 118,140 8,8 roundrectangle 138,60 226,140 8,8 roundrectangle 84,100 172,180 8,8" \
  'Several photos selected'
picture en/Empty '#fafafa' "$frame" ' '
picture en/iPhotoNoImageInAlbum '#f8f1ea' "roundrectangle 58,52 198,162 10,10 line 80,107 176,107" \
  'This album is empty'
ls -l ./*.jpg en/*.jpg
