// The chunk layout of a PNG file, as far as the codec needs it: the signature, then chunks of
// length (4, big-endian) | type (4) | data (length) | CRC (4) over type and data.
#pragma once

#include "VLTFileAccess.h"
#include "VLTTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::array<std::uint8_t, 8> kVLTPNGSignature = {0x89, 'P', 'N', 'G',
                                                                 0x0D, 0x0A, 0x1A, 0x0A};
// The PNG format's own limit on a chunk's length.
inline constexpr std::uint32_t kVLTPNGLargestChunkLength = 0x7FFFFFFF;

struct VLTPNGChunk {
  std::size_t start = 0;  // position of the length field
  std::uint32_t length = 0;

  std::size_t typeOffset() const noexcept { return start + 4; }
  std::size_t dataOffset() const noexcept { return start + 8; }
  std::size_t crcOffset() const noexcept { return dataOffset() + length; }
  std::size_t end() const noexcept { return crcOffset() + 4; }
};

enum class VLTPNGWalkStatus : std::uint8_t {
  Found,
  NotPNG,   // the signature differs
  NoIDAT,   // the chunks end (or stop making sense) before an IDAT chunk
  Damaged,  // the first IDAT chunk runs past the end of the file
};

struct VLTPNGFirstIDAT {
  VLTPNGWalkStatus status = VLTPNGWalkStatus::NotPNG;
  VLTPNGChunk chunk;
};

// Walks the chunks to the first IDAT chunk. When found, its data and CRC lie inside `bytes`.
VLTPNGFirstIDAT VLTPNGFindFirstIDAT(std::span<const std::uint8_t> bytes) noexcept;

// The CRC a chunk of this type and data carries.
std::uint32_t VLTPNGChunkCrc(std::span<const std::uint8_t, 4> type,
                             std::span<const std::uint8_t> data) noexcept;

// Gives the chunk `data` as its new data in one rewrite of the file: the CRC is recomputed (with
// the error the old CRC had against the old data, if any, carried over) and,
// when the length changes, the length field is rewritten and everything after the chunk moves
// to follow it. 2348 when the data is too long for a chunk or the write fails; the file is
// then as it was.
VLTResult VLTPNGRewriteChunkData(VLTInPlaceFile& file, const VLTPNGChunk& chunk,
                                 std::span<const std::uint8_t> data) noexcept;
