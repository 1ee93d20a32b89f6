/*
 * Reads, builds and rewrites PNG chunks. VLTPNGReadChunks walks from the signature chunk by chunk,
 * recording the whole chunks and the one that is cut off. VLTPNGChunkCrc and VLTPNGAppendChunk
 * produce a new chunk's CRC and bytes. VLTPNGRewriteChunkData takes a chunk found by such a walk
 * over the file's current contents and replaces its data in one rewrite call.
 */
#include "VLTPNGChunks.h"

#include "VLTBinaryReader.h"
#include "VLTPNGCrc.h"

#include <algorithm>

namespace {

bool _VLTHasPNGSignature(std::span<const std::uint8_t> bytes) noexcept {
  return bytes.size() >= kVLTPNGSignature.size() &&
         std::equal(kVLTPNGSignature.begin(), kVLTPNGSignature.end(), bytes.begin());
}

}  // namespace

VLTPNGChunkList VLTPNGReadChunks(std::span<const std::uint8_t> bytes) {
  VLTPNGChunkList list;
  if (!_VLTHasPNGSignature(bytes)) return list;
  list.isPNG = true;
  VLTBinaryReader reader(bytes, VLTByteOrder::BigEndian);
  // The signature check above means the bytes are long enough for this seek.
  reader.seek(kVLTPNGSignature.size());
  // With no whole chunk, the whole chunks end right after the signature.
  list.end = reader.position();
  while (!reader.atEnd()) {
    VLTPNGChunk chunk{reader.position(), 0, {}};
    const auto length = reader.readU32();
    const auto type = reader.readBytes(4);
    // A type that ends the bytes leaves no data or CRC, and the chunk is not reported as cut off.
    if (!length || !type || reader.atEnd()) break;
    chunk.length = *length;
    std::copy(type->begin(), type->end(), chunk.type.begin());
    // The skip covers the data and the 4-byte CRC; widening to size_t before adding 4 keeps the
    // sum from wrapping in 32 bits.
    if (*length > kVLTPNGLargestChunkLength || !reader.skip(std::size_t{*length} + 4)) {
      list.cutOff = chunk;
      break;
    }
    list.chunks.push_back(chunk);
    list.end = reader.position();
  }
  return list;
}

std::uint32_t VLTPNGChunkCrc(std::span<const std::uint8_t, 4> type,
                             std::span<const std::uint8_t> data) noexcept {
  // One register runs over the type and then the data.
  const std::uint32_t running = update_crc(0xFFFFFFFFu, type.data(), type.size());
  return update_crc(running, data.data(), data.size()) ^ 0xFFFFFFFFu;
}

void VLTPNGAppendChunk(std::vector<std::uint8_t>& out, const VLTPNGChunkType& type,
                       std::span<const std::uint8_t> data) {
  std::array<std::uint8_t, 4> field{};
  // The length field counts the data only, not the type or the CRC.
  VLTStoreU32(field, 0, static_cast<std::uint32_t>(data.size()), VLTByteOrder::BigEndian);
  out.insert(out.end(), field.begin(), field.end());
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  VLTStoreU32(field, 0, VLTPNGChunkCrc(type, data), VLTByteOrder::BigEndian);
  out.insert(out.end(), field.begin(), field.end());
}

VLTResult VLTPNGRewriteChunkData(VLTInPlaceFile& file, const VLTPNGChunk& chunk,
                                 std::span<const std::uint8_t> data) noexcept {
  if (data.size() > kVLTPNGLargestChunkLength) return kVLTResultGenericError;
  const auto contents = file.contents();
  const auto newLength = static_cast<std::uint32_t>(data.size());

  std::array<std::uint8_t, 4> lengthField{};
  std::array<std::uint8_t, 4> crcField{};
  VLTStoreU32(lengthField, 0, newLength, VLTByteOrder::BigEndian);
  const auto type = contents.subspan(chunk.typeOffset()).first<4>();
  // A CRC that did not match the old data keeps the same error against the new data: restoring
  // then gives a damaged CRC back exactly, and a sound CRC stays sound.
  const std::uint32_t storedCrc = *VLTLoadU32(contents, chunk.crcOffset(), VLTByteOrder::BigEndian);
  // Example: a stored CRC whose lowest bit differs from the computed one gives crcError 1, and the
  // new CRC is written with that bit flipped too; a sound CRC gives 0.
  const std::uint32_t crcError =
      storedCrc ^ VLTPNGChunkCrc(type, contents.subspan(chunk.dataOffset(), chunk.length));
  VLTStoreU32(crcField, 0, VLTPNGChunkCrc(type, data) ^ crcError, VLTByteOrder::BigEndian);

  // The new CRC goes right after the new data, and the old tail follows it.
  const std::size_t newCrcOffset = chunk.dataOffset() + data.size();
  const auto tail = contents.subspan(chunk.end());
  const VLTFilePatch patches[] = {
      {chunk.start, lengthField},
      {chunk.dataOffset(), data},
      {newCrcOffset, crcField},
      {newCrcOffset + 4, tail},
  };
  // The length field and the tail only need writing when the chunk changes its length.
  const bool resized = newLength != chunk.length;
  // Without a resize only the middle two patches, data and CRC, are written, since the length
  // field and tail keep their places.
  const auto written = resized ? std::span<const VLTFilePatch>(patches)
                               : std::span<const VLTFilePatch>(patches).subspan(1, 2);
  // Example: a 100-byte chunk given 40 bytes of data shrinks the file by 60.
  const std::uint64_t newSize = newCrcOffset + 4 + tail.size();
  return file.rewrite(written, newSize) ? kVLTResultOK : kVLTResultGenericError;
}
