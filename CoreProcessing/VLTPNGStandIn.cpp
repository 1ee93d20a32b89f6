#include "VLTPNGStandIn.h"

#include "VLTBinaryReader.h"

#include <array>
#include <zlib.h>

namespace {

// An image header that claims more than this is taken for damage, not for a photo.
constexpr std::uint64_t kLargestFilteredImage = std::uint64_t{4} << 30;

// Samples per pixel of each colour type; 0 for a type the format does not define.
unsigned _VLTChannels(std::uint8_t colorType) noexcept {
  switch (colorType) {
    case 0: return 1;  // gray
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // gray and alpha
    case 6: return 4;  // RGB and alpha
    default: return 0;
  }
}

bool _VLTDepthAllowed(std::uint8_t colorType, std::uint8_t depth) noexcept {
  switch (colorType) {
    case 0: return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3: return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2: case 4: case 6: return depth == 8 || depth == 16;
    default: return false;
  }
}

std::uint64_t _VLTScanlinesLength(std::uint64_t width, std::uint64_t height, unsigned bitsPerPixel) noexcept {
  if (width == 0 || height == 0) return 0;
  return height * (1 + (width * bitsPerPixel + 7) / 8);
}

constexpr std::size_t kZeroPiece = std::size_t{1} << 20;

// Ends the deflate stream on every way out, an allocation failure included.
struct _VLTRawDeflater {
  z_stream stream{};
  bool open = deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
  ~_VLTRawDeflater() {
    if (open) deflateEnd(&stream);
  }
};

// Raw deflate blocks of `count` zero bytes (at most kZeroPiece) from a fresh stream, appended to
// `out`: the last block ends the stream with Z_FINISH; with Z_FULL_FLUSH they end on a byte
// boundary, refer to nothing before them, and may be repeated to stand for more zeros.
bool _VLTAppendDeflatedZeros(std::size_t count, int flush, std::vector<std::uint8_t>& out) {
  static const std::vector<std::uint8_t> zeros(kZeroPiece, 0);
  _VLTRawDeflater deflater;
  if (!deflater.open) return false;
  z_stream& stream = deflater.stream;
  stream.next_in = const_cast<Bytef*>(zeros.data());
  stream.avail_in = static_cast<uInt>(count);
  std::array<std::uint8_t, 4096> window{};
  int status = Z_OK;
  do {
    stream.next_out = window.data();
    stream.avail_out = static_cast<uInt>(window.size());
    status = deflate(&stream, flush);
    out.insert(out.end(), window.begin(), window.end() - stream.avail_out);
  } while (status == Z_OK && stream.avail_out == 0);
  return flush == Z_FINISH ? status == Z_STREAM_END : status == Z_OK;
}

}  // namespace

std::optional<VLTPNGImageHeader> VLTPNGReadImageHeader(std::span<const std::uint8_t> bytes,
                                                       const VLTPNGChunkList& list) noexcept {
  if (list.chunks.empty() || !list.chunks.front().is(kVLTPNGTypeIHDR) ||
      list.chunks.front().length != kVLTPNGIHDRLength)
    return std::nullopt;
  VLTBinaryReader reader(bytes.subspan(list.chunks.front().dataOffset(), kVLTPNGIHDRLength));
  VLTPNGImageHeader header;
  header.width = *reader.readU32();
  header.height = *reader.readU32();
  header.bitDepth = *reader.readU8();
  header.colorType = *reader.readU8();
  const auto compression = *reader.readU8();
  const auto filter = *reader.readU8();
  header.interlace = *reader.readU8();
  const bool valid = header.width > 0 && header.height > 0 && header.width <= kVLTPNGLargestChunkLength &&
                     header.height <= kVLTPNGLargestChunkLength &&
                     _VLTDepthAllowed(header.colorType, header.bitDepth) && compression == 0 && filter == 0 &&
                     header.interlace <= 1;
  if (!valid) return std::nullopt;
  return header;
}

std::uint64_t VLTPNGFilteredImageLength(const VLTPNGImageHeader& header) noexcept {
  const unsigned bitsPerPixel = _VLTChannels(header.colorType) * header.bitDepth;
  if (header.interlace == 0) return _VLTScanlinesLength(header.width, header.height, bitsPerPixel);
  // Adam7: each pass is a reduced image of its own, with its own scanlines.
  struct Pass { std::uint64_t x0, y0, dx, dy; };
  constexpr std::array<Pass, 7> passes = {{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                           {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
  std::uint64_t total = 0;
  for (const auto& pass : passes) {
    const std::uint64_t width = header.width > pass.x0 ? (header.width - pass.x0 + pass.dx - 1) / pass.dx : 0;
    const std::uint64_t height = header.height > pass.y0 ? (header.height - pass.y0 + pass.dy - 1) / pass.dy : 0;
    total += _VLTScanlinesLength(width, height, bitsPerPixel);
  }
  return total;
}

std::optional<std::vector<std::uint8_t>> VLTPNGMakeStandInImageData(const VLTPNGImageHeader& header) {
  const std::uint64_t length = VLTPNGFilteredImageLength(header);
  if (length > kLargestFilteredImage) return std::nullopt;
  // A zlib header (deflate, 32 KiB window, best compression), the zeros deflated a megabyte
  // at a time by repeating one piece, and the Adler-32 of `length` zeros: sum 1, and
  // the sum of sums `length` modulo 65521. Built in time proportional to its own size.
  std::vector<std::uint8_t> stream = {0x78, 0xDA};
  if (const std::uint64_t wholePieces = length / kZeroPiece; wholePieces > 0) {
    std::vector<std::uint8_t> piece;
    if (!_VLTAppendDeflatedZeros(kZeroPiece, Z_FULL_FLUSH, piece)) return std::nullopt;
    for (std::uint64_t count = 0; count < wholePieces; ++count) stream.insert(stream.end(), piece.begin(), piece.end());
  }
  if (!_VLTAppendDeflatedZeros(static_cast<std::size_t>(length % kZeroPiece), Z_FINISH, stream))
    return std::nullopt;
  const std::uint32_t adler = static_cast<std::uint32_t>(length % 65521) << 16 | 1u;
  for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(static_cast<std::uint8_t>(adler >> shift));
  return stream;
}
