// The words of the PNG format the codec and its helpers share: the signature and the chunk types
// they look at, including the private chunk that carries a sealed payload.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using VLTPNGChunkType = std::array<std::uint8_t, 4>;

inline constexpr std::array<std::uint8_t, 8> kVLTPNGSignature = {0x89, 'P', 'N', 'G',
                                                                 0x0D, 0x0A, 0x1A, 0x0A};
inline constexpr VLTPNGChunkType kVLTPNGTypeIHDR = {'I', 'H', 'D', 'R'};
inline constexpr VLTPNGChunkType kVLTPNGTypeIDAT = {'I', 'D', 'A', 'T'};
inline constexpr VLTPNGChunkType kVLTPNGTypefdAT = {'f', 'd', 'A', 'T'};  // an APNG frame's data

// The chunk that carries the sealed payload of the second form. Ancillary, private and
// safe-to-copy (the case of its letters), so that readers skip it and editors keep it.
inline constexpr VLTPNGChunkType kVLTPNGTypeSealedPayload = {'v', 'l', 'S', 'd'};
// A long payload is spread over several such chunks of at most this many bytes of data, which
// stays well below the limits readers put on a single ancillary chunk.
inline constexpr std::size_t kVLTPNGSealedPayloadPieceLength = std::size_t{1} << 20;

// The PNG format's own limit on a chunk's length.
inline constexpr std::uint32_t kVLTPNGLargestChunkLength = 0x7FFFFFFF;
inline constexpr std::size_t kVLTPNGIHDRLength = 13;
