/*
 * Reads and writes a file's 32-byte Finder information attribute and edits the flags word inside
 * it. VLTClearCustomIconFlag chains the others: it reads through VLTGetFinderInfo, tests and
 * clears the bit with the two flag helpers, and writes back through VLTSetFinderInfo only when the
 * bit was set. Failures are errno values in the generic category.
 */
#include "VLTFinderInfo.h"

#include <cerrno>
#include <sys/xattr.h>

namespace {

std::error_code _VLTLastError() noexcept { return {errno, std::generic_category()}; }

bool _VLTIsNotSupported(const std::error_code& error) noexcept {
  return error == std::errc::not_supported || error == std::errc::operation_not_supported;
}

}  // namespace

std::error_code VLTGetFinderInfo(const std::filesystem::path& path, VLTFinderInfo& info) noexcept {
  VLTFinderInfo read{};
  // One byte more than expected, so a longer attribute is told from a 32-byte one.
  std::uint8_t buffer[sizeof(VLTFinderInfo) + 1];
  // getxattr gives the attribute's length, or -1 with errno set.
  const ssize_t length = getxattr(path.c_str(), kVLTFinderInfoAttribute, buffer, sizeof buffer);
  if (length < 0) {
    // ENODATA means the file has no such attribute, which counts as all-zero Finder information.
    if (errno == ENODATA) {
      info = read;
      return {};
    }
    // ERANGE means the attribute does not fit the 33-byte buffer, so it is longer than 32 bytes;
    // it is reported as EINVAL, like any other wrong length.
    if (errno == ERANGE) return std::make_error_code(std::errc::invalid_argument);
    return _VLTLastError();
  }
  // Catches an attribute shorter than 32 bytes and one of exactly 33.
  if (static_cast<std::size_t>(length) != sizeof(VLTFinderInfo)) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  for (std::size_t i = 0; i < read.size(); ++i) read[i] = buffer[i];
  info = read;
  return {};
}

std::error_code VLTSetFinderInfo(const std::filesystem::path& path, const VLTFinderInfo& info) noexcept {
  if (setxattr(path.c_str(), kVLTFinderInfoAttribute, info.data(), info.size(), 0) != 0) {
    return _VLTLastError();
  }
  return {};
}

std::uint16_t VLTFinderInfoGetFlags(const VLTFinderInfo& info) noexcept {
  // The flags are big-endian, with byte 8 high: bytes 0x04 0x00 give 0x0400, the custom-icon flag.
  return static_cast<std::uint16_t>((info[8] << 8) | info[9]);
}

void VLTFinderInfoSetFlags(VLTFinderInfo& info, std::uint16_t flags) noexcept {
  info[8] = static_cast<std::uint8_t>(flags >> 8);
  info[9] = static_cast<std::uint8_t>(flags);
}

std::error_code VLTClearCustomIconFlag(const std::filesystem::path& path) noexcept {
  VLTFinderInfo info{};
  const std::error_code error = VLTGetFinderInfo(path, info);
  // An unsupported file system or a wrong-length attribute is success, and the attribute is left
  // as it is.
  if (_VLTIsNotSupported(error) || error == std::errc::invalid_argument) return {};
  if (error) return error;
  const std::uint16_t flags = VLTFinderInfoGetFlags(info);
  // When the flag is already clear, nothing is written.
  if (!(flags & kVLTFinderFlagHasCustomIcon)) return {};
  VLTFinderInfoSetFlags(info, static_cast<std::uint16_t>(flags & ~kVLTFinderFlagHasCustomIcon));
  return VLTSetFinderInfo(path, info);
}
