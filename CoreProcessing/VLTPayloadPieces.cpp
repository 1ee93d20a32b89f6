/*
 * Packs several byte runs into one clear buffer and splits it again. The buffer holds a count, one
 * 32-bit length per piece, then the pieces. The spans that VLTSplitPayloadPieces returns point
 * into its input, so that input must outlive them.
 */
#include "VLTPayloadPieces.h"

#include "VLTBinaryReader.h"

#include <limits>

namespace {

constexpr std::size_t kLargest = std::numeric_limits<std::uint32_t>::max();

}  // namespace

std::optional<std::vector<std::uint8_t>> VLTJoinPayloadPieces(std::span<const VLTPayloadPiece> pieces) {
  std::size_t total = 4 + 4 * pieces.size();
  for (const auto& piece : pieces) {
    // Comparing against kLargest - total before adding keeps the running sum from wrapping.
    if (piece.size() > kLargest - total) return std::nullopt;
    total += piece.size();
  }
  if (pieces.size() > kLargest) return std::nullopt;
  std::vector<std::uint8_t> clear(4 + 4 * pieces.size());
  VLTStoreU32(clear, 0, static_cast<std::uint32_t>(pieces.size()), VLTByteOrder::LittleEndian);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    VLTStoreU32(clear, 4 + 4 * i, static_cast<std::uint32_t>(pieces[i].size()), VLTByteOrder::LittleEndian);
  clear.reserve(total);
  for (const auto& piece : pieces) clear.insert(clear.end(), piece.begin(), piece.end());
  return clear;
}

std::optional<std::vector<VLTPayloadPiece>> VLTSplitPayloadPieces(std::span<const std::uint8_t> clear) {
  VLTBinaryReader reader(clear, VLTByteOrder::LittleEndian);
  const auto count = reader.readU32();
  // The count is bounded by the remaining bytes divided by four, so an inflated count fails before
  // any memory is reserved: a count of 3 needs at least 12 more bytes.
  if (!count || *count > reader.remaining() / 4) return std::nullopt;
  std::vector<std::size_t> lengths;
  lengths.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) lengths.push_back(*reader.readU32());
  std::vector<VLTPayloadPiece> pieces;
  pieces.reserve(*count);
  for (const std::size_t length : lengths) {
    const auto piece = reader.readBytes(length);
    if (!piece) return std::nullopt;
    pieces.push_back(*piece);
  }
  // Any bytes left after the last piece make the whole split fail.
  if (!reader.atEnd()) return std::nullopt;
  return pieces;
}
