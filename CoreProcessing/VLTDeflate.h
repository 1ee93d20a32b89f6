// The payload's compression. Sealing writes standard zlib streams (RFC 1950) that every zlib
// inflate reads, so sealed files stay readable everywhere: a fast encoder first, and zlib's
// level 9 where its few saved bytes decide whether the payload fits the room it replaces.
// Unsealing reads any zlib stream, the ones earlier versions wrote included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum class VLTDeflateEffort { fast, best };

// Writes one zlib stream of `input` into `out` from `offset` on, first making `out` at least
// `minimumSize` long and long enough for any stream plus one cipher block; the stream's
// length, or nothing when the encoder fails.
std::optional<std::size_t> VLTDeflateInto(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out,
                                          std::size_t offset, std::size_t minimumSize,
                                          VLTDeflateEffort effort) noexcept;

// How many bytes zlib's level 9 would save on `input` (the input's length less its stream's),
// estimated from a sample of at most 256 KiB at its start; exact for shorter inputs.
std::size_t VLTEstimateBestSaving(std::span<const std::uint8_t> input) noexcept;

// Inflates one zlib stream whose output is at most `limit` bytes; nothing for a stream that
// is damaged, cut short, or longer than the limit.
std::optional<std::vector<std::uint8_t>> VLTInflate(std::span<const std::uint8_t> stream, std::size_t limit) noexcept;
