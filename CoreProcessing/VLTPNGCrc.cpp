#include "VLTPNGCrc.h"

#include <array>
#include <atomic>

namespace {

// Table 0 is the classic 256-entry table. Tables 1 to 7 extend it to eight bytes per step
// ("slicing by 8"): still one lookup per byte, but eight independent lookups per step instead
// of a chain of eight, about four times as fast on picture-sized chunks.
// Built once per process. Two threads building them at once write the same values, and the
// flag is set only after the tables are complete.
std::array<std::array<std::uint32_t, 256>, 8> gCrcTables{};
std::atomic<bool> gCrcTableComputed{false};

}  // namespace

void make_crc_table() noexcept {
  auto& base = gCrcTables[0];
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    base[n] = c;
  }
  for (std::size_t table = 1; table < gCrcTables.size(); ++table)
    for (std::size_t n = 0; n < 256; ++n) {
      const std::uint32_t previous = gCrcTables[table - 1][n];
      gCrcTables[table][n] = (previous >> 8) ^ base[previous & 0xFF];
    }
  gCrcTableComputed.store(true, std::memory_order_release);
}

std::uint32_t update_crc(std::uint32_t crc, const std::uint8_t* buf, std::size_t length) noexcept {
  if (!gCrcTableComputed.load(std::memory_order_acquire)) make_crc_table();
  const auto& t = gCrcTables;
  for (; length >= 8; buf += 8, length -= 8) {
    const std::uint32_t low = crc ^ (std::uint32_t{buf[0]} | std::uint32_t{buf[1]} << 8 |
                                     std::uint32_t{buf[2]} << 16 | std::uint32_t{buf[3]} << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][buf[4]] ^ t[2][buf[5]] ^ t[1][buf[6]] ^ t[0][buf[7]];
  }
  for (std::size_t n = 0; n < length; ++n) crc = t[0][(crc ^ buf[n]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::uint32_t crc(const std::uint8_t* buf, std::size_t length) noexcept {
  return update_crc(0xFFFFFFFFu, buf, length) ^ 0xFFFFFFFFu;
}
