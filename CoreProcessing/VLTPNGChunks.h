// The chunk layout of a PNG file: the signature, then chunks of
// length (4, big-endian) | type (4) | data (length) | CRC (4) over type and data.
#pragma once

#include "VLTFileAccess.h"
#include "VLTPNGVocabulary.h"
#include "VLTTypes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

struct VLTPNGChunk {
  std::size_t start = 0;  // position of the length field
  std::uint32_t length = 0;
  VLTPNGChunkType type{};

  std::size_t typeOffset() const noexcept { return start + 4; }
  std::size_t dataOffset() const noexcept { return start + 8; }
  std::size_t crcOffset() const noexcept { return dataOffset() + length; }
  std::size_t end() const noexcept { return crcOffset() + 4; }
  bool is(const VLTPNGChunkType& other) const noexcept { return type == other; }
  bool isImageData() const noexcept { return is(kVLTPNGTypeIDAT) || is(kVLTPNGTypefdAT); }
};

struct VLTPNGChunkList {
  bool isPNG = false;               // the signature matched
  std::vector<VLTPNGChunk> chunks;  // every whole chunk, in file order
  std::size_t end = 0;              // where the whole chunks end; any bytes after are kept as they are
  // The chunk whose length and type were read but whose data or CRC runs past the end of the
  // bytes (or whose length passes the format's limit); the walk stopped there.
  std::optional<VLTPNGChunk> cutOff;
};

// Walks every chunk. The walk ends at the end of the bytes, at a length or type that cannot be
// read, right after a type that ends the bytes, and at a chunk that does not fit.
VLTPNGChunkList VLTPNGReadChunks(std::span<const std::uint8_t> bytes);

// The CRC a chunk of this type and data carries.
std::uint32_t VLTPNGChunkCrc(std::span<const std::uint8_t, 4> type,
                             std::span<const std::uint8_t> data) noexcept;

// A whole chunk (length, type, data, CRC) of `type` around `data`, appended to `out`.
void VLTPNGAppendChunk(std::vector<std::uint8_t>& out, const VLTPNGChunkType& type,
                       std::span<const std::uint8_t> data);

// Gives the chunk `data` as its new data in one rewrite of the file: the CRC is recomputed (with
// the error the old CRC had against the old data, if any, carried over) and,
// when the length changes, the length field is rewritten and everything after the chunk moves
// to follow it. 2348 when the data is too long for a chunk or the write fails; the file is
// then as it was.
VLTResult VLTPNGRewriteChunkData(VLTInPlaceFile& file, const VLTPNGChunk& chunk,
                                 std::span<const std::uint8_t> data) noexcept;
