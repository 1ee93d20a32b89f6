// PNG files for the codec tests, assembled chunk by chunk, and an independent chunk walk that
// checks every CRC with zlib's crc32.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

using VLTBytes = std::vector<std::uint8_t>;

struct VLTPNGTestChunk {
  std::string type;
  VLTBytes data;
};

// Signature followed by the chunks, each with its length and a CRC from zlib.
VLTBytes VLTAssemblePNG(const std::vector<VLTPNGTestChunk>& chunks);

// Every chunk of a PNG file, or nothing when the signature, a length or a CRC is wrong, or the
// chunks do not end with IEND exactly at the end of the file.
std::optional<std::vector<VLTPNGTestChunk>> VLTCheckedPNGChunks(std::span<const std::uint8_t> bytes);

// An 8-bit RGB image (filter byte 0 on each row) deflated at `level` and split over IDAT chunks
// of `chunkSize` bytes; the first IDAT holds `firstChunkSize` bytes when that is nonzero.
// `photoLike` pixels are noisy gradients; otherwise flat bands that compress very well.
VLTBytes VLTMakeRGBPNG(std::uint32_t width, std::uint32_t height, bool photoLike, int level,
                       std::size_t chunkSize, std::size_t firstChunkSize = 0);
