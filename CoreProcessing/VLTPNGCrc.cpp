#include "VLTPNGCrc.h"

#include <array>
#include <atomic>

namespace {

// Built once per process. Two threads building it at once write the same values, and the
// flag is set only after the table is complete.
std::array<std::uint32_t, 256> gCrcTable{};
std::atomic<bool> gCrcTableComputed{false};

}  // namespace

void make_crc_table() noexcept {
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    gCrcTable[n] = c;
  }
  gCrcTableComputed.store(true, std::memory_order_release);
}

std::uint32_t update_crc(std::uint32_t crc, const std::uint8_t* buf, std::size_t length) noexcept {
  if (!gCrcTableComputed.load(std::memory_order_acquire)) make_crc_table();
  for (std::size_t n = 0; n < length; ++n) crc = gCrcTable[(crc ^ buf[n]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t crc(const std::uint8_t* buf, std::size_t length) noexcept {
  return update_crc(0xFFFFFFFFu, buf, length) ^ 0xFFFFFFFFu;
}
