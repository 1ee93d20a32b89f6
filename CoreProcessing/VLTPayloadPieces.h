// The clear bytes of a version 3 payload: several runs of bytes sealed together, so that one
// password check and one checksum cover a picture and its previews. Little-endian, as the
// payload header: the number of pieces P (4 bytes), P lengths (4 bytes each), then the pieces
// one after the other, and nothing after them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

using VLTPayloadPiece = std::span<const std::uint8_t>;

// Nothing when a piece or the whole would not fit the 32-bit lengths.
std::optional<std::vector<std::uint8_t>> VLTJoinPayloadPieces(std::span<const VLTPayloadPiece> pieces);

// The pieces, pointing into `clear`; nothing unless the lengths add up to it exactly.
std::optional<std::vector<VLTPayloadPiece>> VLTSplitPayloadPieces(std::span<const std::uint8_t> clear);
