#include "VLTPNGStandIn.h"

#include "VLTBinaryReader.h"

#include <array>
#include <zlib.h>

namespace {

// Deflating zeros runs at about a gigabyte a second; beyond this a header is not a photo.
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

// Ends the deflate stream on every way out, an allocation failure included.
struct _VLTDeflateStream {
  z_stream stream{};
  bool open = deflateInit(&stream, Z_BEST_COMPRESSION) == Z_OK;
  ~_VLTDeflateStream() {
    if (open) deflateEnd(&stream);
  }
};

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
  std::uint64_t remaining = VLTPNGFilteredImageLength(header);
  if (remaining > kLargestFilteredImage) return std::nullopt;
  _VLTDeflateStream deflater;
  if (!deflater.open) return std::nullopt;
  z_stream& stream = deflater.stream;
  const std::vector<std::uint8_t> zeros(std::size_t{1} << 20, 0);
  std::vector<std::uint8_t> out;
  std::array<std::uint8_t, 16384> window{};
  int status = Z_OK;
  while (status == Z_OK) {
    if (stream.avail_in == 0 && remaining > 0) {
      const std::uint64_t step = std::min<std::uint64_t>(remaining, zeros.size());
      stream.next_in = const_cast<Bytef*>(zeros.data());
      stream.avail_in = static_cast<uInt>(step);
      remaining -= step;
    }
    stream.next_out = window.data();
    stream.avail_out = static_cast<uInt>(window.size());
    status = deflate(&stream, remaining == 0 ? Z_FINISH : Z_NO_FLUSH);
    out.insert(out.end(), window.begin(), window.end() - stream.avail_out);
  }
  if (status != Z_STREAM_END) return std::nullopt;
  return out;
}
