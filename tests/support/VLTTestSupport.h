// Small helpers shared by the test programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// A fresh folder under the test run's private temporary root, removed with its contents.
class VLTTestTempDir {
 public:
  VLTTestTempDir();
  ~VLTTestTempDir();
  VLTTestTempDir(const VLTTestTempDir&) = delete;
  VLTTestTempDir& operator=(const VLTTestTempDir&) = delete;

  const std::filesystem::path& path() const { return _path; }
  std::filesystem::path operator/(const std::string& name) const { return _path / name; }

 private:
  std::filesystem::path _path;
};

// The private root made for this test program (HOME and the XDG folders point inside it).
const std::filesystem::path& VLTTestRoot();
bool VLTTestPrepareEnvironment();
void VLTTestRemoveEnvironment();

std::vector<std::uint8_t> VLTReadFileBytes(const std::filesystem::path& path);
void VLTWriteFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// Deterministic pseudo-random bytes (incompressible), the same for the same seed.
std::vector<std::uint8_t> VLTRandomBytes(std::size_t count, std::uint32_t seed);

// Lowercase hex of the SHA-256 of `bytes`.
std::string VLTSha256Hex(std::span<const std::uint8_t> bytes);
std::string VLTHex(std::span<const std::uint8_t> bytes);
