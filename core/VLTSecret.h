// A password in memory: its UTF-8 bytes, NUL-terminated, in one buffer of its own that is
// allocated once at full size (so appending never moves the bytes and leaves no copy behind),
// kept out of swap and core dumps where the system allows, and wiped when it goes.
#pragma once

#include <cstddef>

class VLTSecret {
 public:
  // The longest password, in bytes of UTF-8. Longer input is no password anyone typed, and the
  // limit keeps an endless stream from filling memory.
  static constexpr std::size_t kCapacity = 4096;

  // Throws std::bad_alloc when no buffer can be had.
  VLTSecret();
  ~VLTSecret();
  VLTSecret(VLTSecret&& other) noexcept;
  VLTSecret& operator=(VLTSecret&& other) noexcept;
  VLTSecret(const VLTSecret&) = delete;
  VLTSecret& operator=(const VLTSecret&) = delete;

  // Never null; "" once moved from.
  const char* c_str() const noexcept;
  std::size_t size() const noexcept { return _size; }
  bool empty() const noexcept { return _size == 0; }

  // False, and nothing added, when the secret already holds kCapacity bytes (or was moved from).
  bool append(char byte) noexcept;
  // Wipes the bytes; the buffer stays for new ones.
  void clear() noexcept;
  // Same bytes, compared without an early exit.
  bool matches(const VLTSecret& other) const noexcept;

 private:
  void _release() noexcept;

  char* _bytes = nullptr;  // kCapacity + 1 bytes, in pages of its own
  std::size_t _size = 0;
};

// Overwrites `size` bytes at `bytes` with zeros in a way the compiler cannot leave out: for
// every other buffer a password passed through.
void VLTWipeBuffer(void* bytes, std::size_t size) noexcept;
