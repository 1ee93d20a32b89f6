#!/usr/bin/env bash
# Makes the seed corpora of the file-codec fuzzers in fuzz/corpus/{jpeg,png,tiff}/: tiny valid
# pictures of the layouts the codecs walk, made with ImageMagick, libjpeg-turbo's cjpeg and a few
# lines of Python (EXIF thumbnails, split IDAT chunks, an animated PNG, JPEGs with padding, a
# trailer or a second JPEG behind the picture). With --sealed it also builds the fuzzers and lets
# each seal its plain seeds (sealed-*), so that the decoders start from real payloads: those only
# unseal under the fuzz build's key derivation, hence made by the fuzz build itself. The
# first-form-* seeds were sealed that way by the codecs' first forms and are kept as they are.
# Usage: scripts/make-fuzz-seeds.sh [--sealed]
set -euo pipefail
cd "$(dirname "$0")/.."
corpus=fuzz/corpus
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gradient() { convert -size "$1" gradient:red-blue -strip -depth 8 "$2"; }

# JPEG: baseline, progressive, grayscale with restart markers, and EXIF thumbnails in both byte
# orders (the thumbnail scramble's walk).
mkdir -p "$corpus/jpeg"
gradient 16x8 "ppm:$work/picture.ppm"
gradient 8x8 "ppm:$work/thumbnail.ppm"
cjpeg -quality 50 "$work/picture.ppm" >"$corpus/jpeg/baseline.jpg"
cjpeg -quality 50 -progressive "$work/picture.ppm" >"$corpus/jpeg/progressive.jpg"
cjpeg -quality 50 -grayscale -restart 1B "$work/picture.ppm" >"$corpus/jpeg/gray-restart.jpg"
cjpeg -quality 30 "$work/thumbnail.ppm" >"$work/thumbnail.jpg"
python3 - "$corpus/jpeg/baseline.jpg" "$work/thumbnail.jpg" "$corpus/jpeg" <<'EOF'
import struct, sys
picture, thumbnail = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read()
for order, mark in (('>', b'MM'), ('<', b'II')):
    entry = lambda tag, typ, count, value: struct.pack(order + 'HHII', tag, typ, count, value)
    ifd0 = 8                                  # one entry: Orientation
    ifd1 = ifd0 + 2 + 12 + 4                  # two entries: thumbnail offset and length
    thumb = ifd1 + 2 + 2 * 12 + 4
    tiff = mark + struct.pack(order + 'HI', 42, ifd0)
    tiff += struct.pack(order + 'H', 1) + entry(0x0112, 3, 1, 1 << 16 if order == '>' else 1) + struct.pack(order + 'I', ifd1)
    tiff += struct.pack(order + 'H', 2) + entry(0x0201, 4, 1, thumb) + entry(0x0202, 4, 1, len(thumbnail))
    tiff += struct.pack(order + 'I', 0) + thumbnail
    body = b'Exif\0\0' + tiff
    app1 = b'\xff\xe1' + struct.pack('>H', len(body) + 2) + body
    name = 'exif-thumbnail-%s.jpg' % mark.decode()
    open(sys.argv[3] + '/' + name, 'wb').write(picture[:2] + app1 + picture[2:])
# Bytes behind the end of image: zero padding, a maker trailer, a second JPEG and padding.
out = sys.argv[3] + '/'
open(out + 'padded.jpg', 'wb').write(picture + bytes(64))
open(out + 'trailer.jpg', 'wb').write(picture + b'MAKERTRAILER')
open(out + 'appended-jpeg.jpg', 'wb').write(picture + thumbnail + bytes(16))
EOF

# PNG: RGB, palette, gray with alpha, a text chunk before the image data, and image data split
# into several IDAT chunks (only the first is sealed).
mkdir -p "$corpus/png"
gradient 8x8 "$corpus/png/rgb.png"
gradient 8x8 "png8:$corpus/png/palette.png"
convert -size 8x8 gradient:black-white -strip -alpha set -channel A -evaluate set 50% "$corpus/png/gray-alpha.png"
python3 - "$corpus/png/rgb.png" "$corpus/png" <<'EOF'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
chunks, at = [], 8
while at < len(data):
    length, = struct.unpack('>I', data[at:at + 4])
    chunks.append((data[at + 4:at + 8], data[at + 8:at + 8 + length]))
    at += 12 + length
chunk = lambda kind, body: struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))
split, text = data[:8], data[:8]
for kind, body in chunks:
    if kind == b'IDAT':
        third = max(1, len(body) // 3)
        split += b''.join(chunk(kind, body[i:i + third]) for i in range(0, len(body), third))
        text += chunk(b'tEXt', b'Comment\0seed')
    else:
        split += chunk(kind, body)
    text += chunk(kind, body)
open(sys.argv[2] + '/several-idat.png', 'wb').write(split)
open(sys.argv[2] + '/text.png', 'wb').write(text)
# An animated PNG: the image data again as a second frame, in two fdAT chunks.
width, height = struct.unpack('>II', chunks[0][1][:8])
control = lambda seq: struct.pack('>IIIIIHHBB', seq, width, height, 0, 0, 1, 10, 0, 0)
stream = b''.join(body for kind, body in chunks if kind == b'IDAT')
half = len(stream) // 2
animated = data[:8] + chunk(b'IHDR', chunks[0][1]) + chunk(b'acTL', struct.pack('>II', 2, 0))
animated += b''.join(chunk(kind, body) for kind, body in chunks[1:] if kind not in (b'IDAT', b'IEND'))
animated += chunk(b'fcTL', control(0)) + chunk(b'IDAT', stream) + chunk(b'fcTL', control(1))
animated += chunk(b'fdAT', struct.pack('>I', 2) + stream[:half]) + chunk(b'fdAT', struct.pack('>I', 3) + stream[half:])
open(sys.argv[2] + '/animated.png', 'wb').write(animated + chunk(b'IEND', b''))
EOF

# TIFF: both byte orders, one strip and several, uncompressed (the payload fits) and deflated
# (the payload grows the file), two pages, tiles.
mkdir -p "$corpus/tiff"
for endian in msb lsb; do
  order=$([ $endian = msb ] && echo MM || echo II)
  tiff() { convert -size 8x8 gradient:red-blue -strip -depth 8 -define tiff:endian=$endian "$@"; }
  tiff -compress none -define tiff:rows-per-strip=8 "$corpus/tiff/$order-one-strip.tif"
  tiff -compress none -define tiff:rows-per-strip=3 "$corpus/tiff/$order-strips.tif"
  tiff -compress zip -define tiff:rows-per-strip=3 "$corpus/tiff/$order-strips-zip.tif"
done
convert -size 8x8 gradient:red-blue gradient:blue-green -strip -depth 8 -compress none "$corpus/tiff/II-two-pages.tif"
# Tiles, and tiles of two pages in the other byte order (every page's blocks are sealed).
tiffcp -t -w 16 -l 16 "$corpus/tiff/II-one-strip.tif" "$corpus/tiff/II-tiles.tif"
tiffcp -B -t -w 16 -l 16 -c zip "$corpus/tiff/II-two-pages.tif" "$corpus/tiff/MM-two-pages-tiles-zip.tif"

if [ "${1:-}" = --sealed ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVLT_FUZZ=ON -DVLT_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build build-fuzz --target vlt_fuzz_jpeg vlt_fuzz_png vlt_fuzz_tiff
  export TMPDIR=$work
  for name in jpeg png tiff; do
    rm -f "$corpus/$name"/sealed-*
    for seed in "$corpus/$name"/*; do
      VLT_FUZZ_KEEP_SEALED="$corpus/$name/sealed-$(basename "$seed")" "build-fuzz/fuzz/vlt_fuzz_$name" "$seed" >/dev/null 2>&1
    done
  done
fi
du -sh "$corpus"/{jpeg,png,tiff}
