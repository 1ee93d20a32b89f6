// CRC-32 of PNG chunks (reflected polynomial 0xEDB88320, register started at all ones, result
// complemented), table-driven: one lookup per byte. The one place that computes it.
#pragma once

#include <cstddef>
#include <cstdint>

// Builds the process-wide table; called on first use, harmless to call again.
void make_crc_table() noexcept;
// Runs the register `crc` over `length` bytes; start with 0xFFFFFFFF, complement at the end.
std::uint32_t update_crc(std::uint32_t crc, const std::uint8_t* buf, std::size_t length) noexcept;
// The finished CRC of `length` bytes.
std::uint32_t crc(const std::uint8_t* buf, std::size_t length) noexcept;
