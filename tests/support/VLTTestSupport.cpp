/*
 * File and byte helpers for the test programs. Each VLTTestTempDir takes a numbered folder under
 * VLTTestRoot() and deletes it when it goes out of scope. The other helpers read and write whole
 * files, make seeded random bytes and format hex digests.
 */
#include "VLTTestSupport.h"

#include <atomic>
#include <fstream>
#include <openssl/evp.h>
#include <random>
#include <stdexcept>

namespace {
std::atomic<unsigned> gNextFolder{0};
}

VLTTestTempDir::VLTTestTempDir()
    : _path(VLTTestRoot() / ("t" + std::to_string(gNextFolder++))) {
  std::filesystem::create_directories(_path);
}

VLTTestTempDir::~VLTTestTempDir() {
  // The owner's permissions are added back before removal, so a test that locked the folder cannot
  // block the cleanup. Errors are swallowed so the destructor never throws.
  std::error_code ignored;
  std::filesystem::permissions(_path, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(_path, ignored);
}

std::vector<std::uint8_t> VLTReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void VLTWriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Checking the stream after the write catches both a failed open and a short write.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::uint8_t> VLTRandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 engine(seed);
  std::vector<std::uint8_t> bytes(count);
  // Takes the top byte of each 32-bit output, so one seed always gives the same bytes.
  for (auto& byte : bytes) byte = static_cast<std::uint8_t>(engine() >> 24);
  return bytes;
}

std::string VLTHex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string text;
  for (auto byte : bytes) {
    text += digits[byte >> 4];
    // The high nibble comes first, so 0xA5 becomes "a5".
    text += digits[byte & 15];
  }
  return text;
}

std::string VLTSha256Hex(std::span<const std::uint8_t> bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return VLTHex(std::span<const std::uint8_t>(digest, length));
}
