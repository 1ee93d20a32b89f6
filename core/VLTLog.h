// The diagnostic log: one printf-like channel for every layer, written to
// "<Logs folder>/Vaultshot/Vaultshot.log" (the Logs folder is $XDG_STATE_HOME, by default
// ~/.local/state). Unrelated to the operations history the user sees.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// Messages of this level or lower are written; 0 is errors, 1 is diagnostic traces.
inline constexpr std::int32_t kVLTLogLevel = 0;

// Lets a caller skip building an expensive argument (a byte dump, say) for a dropped message.
constexpr bool VLTLogIsEnabled(std::int32_t level) noexcept { return level <= kVLTLogLevel; }

// Writes one record when `level` passes the log level. Nothing is formatted otherwise.
[[gnu::format(printf, 2, 3)]] void VLTLog(std::int32_t level, const char* format, ...) noexcept;

// A short printable description of a byte buffer: its length and its first bytes in hex.
std::string VLTLogDescribeBytes(std::span<const std::uint8_t> bytes);
