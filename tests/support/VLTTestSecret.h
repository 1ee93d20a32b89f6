// Passwords for tests, written as text. Production code has no such conversion: a password
// there comes only from a reader that fills a secret directly.
#pragma once

#include "VLTSecret.h"

#include <string_view>

inline VLTSecret VLTTestSecret(std::string_view text) {
  VLTSecret secret;
  for (const char byte : text) secret.append(byte);
  return secret;
}
