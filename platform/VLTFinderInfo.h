// Finder information of a file, kept in the extended attribute "user.com.apple.FinderInfo":
// 32 bytes, the Finder flags big-endian at offset 8. Files without the attribute have all-zero
// Finder information. File systems without user attributes answer ENOTSUP.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <system_error>

using VLTFinderInfo = std::array<std::uint8_t, 32>;

inline constexpr const char* kVLTFinderInfoAttribute = "user.com.apple.FinderInfo";
inline constexpr std::uint16_t kVLTFinderFlagHasCustomIcon = 0x0400;

// Reads the file's Finder information into `info` (zeros when the file has none). An
// attribute that is not 32 bytes long is an error (EINVAL) and leaves `info` unchanged.
std::error_code VLTGetFinderInfo(const std::filesystem::path& path, VLTFinderInfo& info) noexcept;

// Writes the file's Finder information.
std::error_code VLTSetFinderInfo(const std::filesystem::path& path, const VLTFinderInfo& info) noexcept;

std::uint16_t VLTFinderInfoGetFlags(const VLTFinderInfo& info) noexcept;
void VLTFinderInfoSetFlags(VLTFinderInfo& info, std::uint16_t flags) noexcept;

// Clears the custom-icon flag, so a copy never shows its original's icon. Success when the
// flag was clear, when the file has no Finder information, and (skipped) on a file system
// without user attributes or when the attribute is not 32 bytes long (left as it is: it is
// not Finder information we can read); an error when the file cannot be reached or rewritten.
std::error_code VLTClearCustomIconFlag(const std::filesystem::path& path) noexcept;
