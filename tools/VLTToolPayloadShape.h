// The shape of a sealed payload as its header tells it, read without a password:
// sized (as long as the bytes it replaced, a zero fill before the ciphertext) or grown (longer
// than them, no fill).
#pragma once

#include <cstddef>
#include <cstdint>

struct VLTToolPayloadShape {
  std::size_t length = 0;
  std::uint32_t version = 0;
  bool grown = false;
  std::size_t fillLength = 0;
  std::size_t cipherLength = 0;
  bool damaged = false;  // the header is cut off, or its fill runs past the payload
};
