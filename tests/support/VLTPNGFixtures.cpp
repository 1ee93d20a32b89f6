/*
 * Builds PNG byte streams from chunks, each carrying a big-endian length and a zlib CRC over its
 * type and data. It also walks such streams back chunk by chunk, checking every length and CRC.
 * VLTMakeRGBPNG makes deterministic pixel rows, deflates them with compress2 and slices the stream
 * into IDAT chunks between IHDR and IEND.
 */
#include "VLTPNGFixtures.h"

#include <algorithm>
#include <random>
#include <stdexcept>
#include <zlib.h>

namespace {

void _appendU32(VLTBytes& out, std::uint32_t value) {
  // Most significant byte first: 13 is written as 00 00 00 0D.
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

std::uint32_t _loadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
         std::uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

VLTBytes _pixels(std::uint32_t width, std::uint32_t height, bool photoLike) {
  // Fixed seed 11, so the noise, and with it the file, is the same on every run.
  std::mt19937 engine(11);
  VLTBytes rows;
  for (std::uint32_t y = 0; y < height; ++y) {
    rows.push_back(0);  // filter: none
    for (std::uint32_t x = 0; x < width * 3; ++x) {
      // Horizontal gradient plus the row modulo 64. For example, with width 256, byte 384 is
      // column 128, giving 128*255/256 = 127 plus y%64.
      const auto smooth = static_cast<std::uint8_t>((x / 3) * 255 / width + y % 64);
      // Noise adds 0 to 31. The flat pattern steps by 40 every 16 rows, the same across a row.
      rows.push_back(photoLike ? static_cast<std::uint8_t>(smooth + (engine() & 31)) : static_cast<std::uint8_t>(y / 16 * 40));
    }
  }
  return rows;
}

VLTBytes _deflate(const VLTBytes& raw, int level) {
  // compressBound is the worst-case size; compress2 replaces length with the actual size, and the
  // buffer is then trimmed to it.
  uLongf length = compressBound(raw.size());
  VLTBytes out(length);
  if (compress2(out.data(), &length, raw.data(), raw.size(), level) != Z_OK)
    throw std::runtime_error("compress2 failed");
  out.resize(length);
  return out;
}

}  // namespace

VLTBytes VLTAssemblePNG(const std::vector<VLTPNGTestChunk>& chunks) {
  VLTBytes out(std::begin(kSignature), std::end(kSignature));
  for (const auto& chunk : chunks) {
    _appendU32(out, static_cast<std::uint32_t>(chunk.data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), chunk.type.begin(), chunk.type.end());
    out.insert(out.end(), chunk.data.begin(), chunk.data.end());
    // The CRC covers the type and data, starting at typeStart, but not the length.
    _appendU32(out, static_cast<std::uint32_t>(crc32(0, out.data() + typeStart, out.size() - typeStart)));
  }
  return out;
}

std::optional<std::vector<VLTPNGTestChunk>> VLTCheckedPNGChunks(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 8 || !std::equal(std::begin(kSignature), std::end(kSignature), bytes.begin()))
    return std::nullopt;
  std::vector<VLTPNGTestChunk> chunks;
  std::size_t at = 8;
  // Each chunk needs 12 bytes for length, type and CRC; if they do not fit, the loop ends and
  // nothing is returned.
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = _loadU32(bytes, at);
    // Written as a subtraction so that a huge length cannot overflow; the loop condition keeps
    // size - at - 12 non-negative.
    if (length > bytes.size() - at - 12) return std::nullopt;
    const auto typeAndData = bytes.subspan(at + 4, 4 + std::size_t{length});
    if (crc32(0, typeAndData.data(), static_cast<uInt>(typeAndData.size())) != _loadU32(bytes, at + 8 + length))
      return std::nullopt;
    chunks.push_back({std::string(typeAndData.begin(), typeAndData.begin() + 4),
                      VLTBytes(typeAndData.begin() + 4, typeAndData.end())});
    at += 12 + std::size_t{length};
    // IEND must end exactly at the end of the file; trailing bytes reject the whole file.
    if (chunks.back().type == "IEND") return at == bytes.size() ? std::optional(chunks) : std::nullopt;
  }
  // Reached when the bytes run out before any IEND.
  return std::nullopt;
}

VLTBytes VLTMakeRGBPNG(std::uint32_t width, std::uint32_t height, bool photoLike, int level,
                       std::size_t chunkSize, std::size_t firstChunkSize) {
  VLTBytes header;
  _appendU32(header, width);
  _appendU32(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
  std::vector<VLTPNGTestChunk> chunks = {{"IHDR", header}};
  const VLTBytes stream = _deflate(_pixels(width, height, photoLike), level);
  for (std::size_t at = 0; at < stream.size();) {
    // firstChunkSize applies only to the first slice and only when nonzero. A 1000-byte stream
    // with chunk 300 and first 100 gives slices of 100, 300, 300 and 300.
    const std::size_t size = std::min((at == 0 && firstChunkSize) ? firstChunkSize : chunkSize, stream.size() - at);
    chunks.push_back({"IDAT", VLTBytes(stream.begin() + at, stream.begin() + at + size)});
    at += size;
  }
  chunks.push_back({"IEND", {}});
  return VLTAssemblePNG(chunks);
}
