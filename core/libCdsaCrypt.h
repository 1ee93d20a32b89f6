// The crypto service: PBKDF2 key derivation and AES-128-CBC with PKCS#7 padding, in the calling
// order attach, derive, encrypt or decrypt, free key, detach. The parameters fixed here (salt,
// iteration count, initialisation vector) define the sealed-payload bytes: they never change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

using VLTCryptReturn = std::int32_t;  // 0 for success, else one of the error codes below
using VLTCspHandle = std::uint32_t;

inline constexpr VLTCryptReturn kVLTCryptOK = 0;
inline constexpr VLTCryptReturn kVLTCryptErrorInternal = static_cast<VLTCryptReturn>(0x80010801);
inline constexpr VLTCryptReturn kVLTCryptErrorOutputTooSmall = static_cast<VLTCryptReturn>(0x80010802);
inline constexpr VLTCryptReturn kVLTCryptErrorInvalidAlgorithm = static_cast<VLTCryptReturn>(0x80010803);
inline constexpr VLTCryptReturn kVLTCryptErrorInvalidKey = static_cast<VLTCryptReturn>(0x80010804);
inline constexpr VLTCryptReturn kVLTCryptErrorDecryptFailed = static_cast<VLTCryptReturn>(0x80010805);
inline constexpr VLTCryptReturn kVLTCryptErrorNotAttached = static_cast<VLTCryptReturn>(0x80010806);

inline constexpr std::uint32_t kVLTCryptAlgorithmAES = 0x80000001;
inline constexpr std::size_t kVLTCryptBlockSize = 16;

// Format constants of the sealed payload.
inline constexpr std::array<std::uint8_t, 8> kVLTCryptSalt = {'k', 'e', 'l', 'p', 'D', 'u', 's', 't'};
#ifndef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
inline constexpr int kVLTCryptIterations = 1000;
#else
inline constexpr int kVLTCryptIterations = 1;  // fuzzers explore parsing, not key stretching
#endif
inline constexpr std::array<std::uint8_t, 16> kVLTCryptInitVector = {
    'V', 'a', 'u', 'l', 't', 's', 'h', 'o', 't', ' ', 's', 'e', 'a', 'l', 'I', 'V'};

struct VLTCryptKey {
  std::uint32_t algorithm = 0;
  std::uint32_t sizeInBits = 0;
  std::array<std::uint8_t, 32> bytes{};
};

// The ciphertext length of an n-byte plaintext: always at least one block of padding.
constexpr std::size_t VLTCryptCiphertextLength(std::size_t plaintextLength) noexcept {
  return kVLTCryptBlockSize * (plaintextLength / kVLTCryptBlockSize + 1);
}

VLTCryptReturn cdsaCspAttach(VLTCspHandle& cspHandle) noexcept;

// Derives `key` from the passphrase bytes (no terminator) with the fixed salt and iteration
// count. Only AES with 128 bits is known. The key stays zeroed on failure.
VLTCryptReturn cdsaDeriveKey(VLTCspHandle cspHandle, const std::uint8_t* passphrase,
                             std::size_t passphraseLength, std::uint32_t keyAlgorithm,
                             std::uint32_t keySizeInBits, VLTCryptKey& key) noexcept;

// Encrypts the whole plaintext in one pass. `ciphertext` must hold
// VLTCryptCiphertextLength(plaintext.size()) bytes; it may start at the plaintext's first byte
// (in place) but must not overlap it otherwise. `ciphertextLength` is 0 on failure.
VLTCryptReturn cdsaEncrypt(VLTCspHandle cspHandle, const VLTCryptKey& key,
                           std::span<const std::uint8_t> plaintext,
                           std::span<std::uint8_t> ciphertext,
                           std::size_t& ciphertextLength) noexcept;

// Decrypts the whole ciphertext and removes the padding. `plaintext` must hold
// ciphertext.size() bytes, with the same aliasing rule. `plaintextLength` is 0 on failure
// (a wrong key nearly always fails the padding check).
VLTCryptReturn cdsaDecrypt(VLTCspHandle cspHandle, const VLTCryptKey& key,
                           std::span<const std::uint8_t> ciphertext,
                           std::span<std::uint8_t> plaintext,
                           std::size_t& plaintextLength) noexcept;

VLTCryptReturn cdsaFreeKey(VLTCspHandle cspHandle, VLTCryptKey& key) noexcept;
VLTCryptReturn cdsaCspDetach(VLTCspHandle cspHandle) noexcept;
