/*
 * Checks the key and cipher layer that seals photos. A helper derives 128-bit AES keys from
 * passwords through an attached CSP handle, and another encrypts into a buffer sized by
 * VLTCryptCiphertextLength and trimmed to the reported length. Known-answer hex values fix the
 * derived key and one ciphertext. Other tests check padding lengths, that derivation stops at the
 * given length, a round trip that encrypts and decrypts in place, a wrong key yielding no output,
 * and the error codes for bad requests.
 */
#include "libCdsaCrypt.h"
#include "VLTTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

VLTCryptKey derive(const char* password, std::size_t length) {
  VLTCspHandle handle = 0;
  // Each helper attaches its own CSP handle and detaches it before returning.
  EXPECT_EQ(cdsaCspAttach(handle), kVLTCryptOK);
  VLTCryptKey key;
  EXPECT_EQ(cdsaDeriveKey(handle, reinterpret_cast<const std::uint8_t*>(password), length,
                          kVLTCryptAlgorithmAES, 128, key),
            kVLTCryptOK);
  cdsaCspDetach(handle);
  return key;
}

std::vector<std::uint8_t> encrypt(const VLTCryptKey& key, std::vector<std::uint8_t> plain) {
  VLTCspHandle handle = 0;
  cdsaCspAttach(handle);
  // The buffer is sized for the largest ciphertext, then cut to the length the call reports.
  std::vector<std::uint8_t> cipher(VLTCryptCiphertextLength(plain.size()));
  std::size_t length = 0;
  EXPECT_EQ(cdsaEncrypt(handle, key, plain, cipher, length), kVLTCryptOK);
  cipher.resize(length);
  cdsaCspDetach(handle);
  return cipher;
}

TEST(VLTCryptTest, KnownAnswerKeyIsPinned) {
  // PBKDF2-HMAC-SHA1("secret", "kelpDust", 1000 rounds), first 16 bytes.
  const auto key = derive("secret", 6);
  EXPECT_EQ(VLTHex(std::span(key.bytes).first(16)), "28aa84355b2b4efe50de81d072b7b099");
  EXPECT_EQ(key.algorithm, kVLTCryptAlgorithmAES);
  EXPECT_EQ(key.sizeInBits, 128u);
}

TEST(VLTCryptTest, KnownAnswerCiphertextPinsTheInitVector) {
  const auto key = derive("secret", 6);
  const std::string text = "Vaultshot";
  // A fixed ciphertext for a fixed key and text means the initialization vector is fixed too; a
  // random one would change these bytes on each run.
  EXPECT_EQ(VLTHex(encrypt(key, {text.begin(), text.end()})), "23ca39b8d71f3976d45b8d93d1af76ad");
}

TEST(VLTCryptTest, CiphertextAlwaysCarriesPadding) {
  const auto key = derive("secret", 6);
  for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 32u}) {
    // Padding always adds at least one byte and rounds up to whole 16-byte blocks. For example, 0
    // and 15 bytes give 16, while 16 and 17 bytes give 32.
    EXPECT_EQ(encrypt(key, std::vector<std::uint8_t>(length, 7)).size(), 16 * (length / 16 + 1))
        << length;
  }
}

TEST(VLTCryptTest, KeyIsDeterministicAndEndsAtTheTerminator) {
  const char withTail[] = "secret\0tail";
  EXPECT_EQ(derive("secret", 6).bytes, derive("secret", 6).bytes);
  // `strlen` stops at the embedded terminator and gives 6, so only "secret" is passed and the tail
  // never reaches the derivation.
  EXPECT_EQ(derive(withTail, std::strlen(withTail)).bytes, derive("secret", 6).bytes);
  EXPECT_NE(derive("secreT", 6).bytes, derive("secret", 6).bytes);
}

TEST(VLTCryptTest, RoundTripInPlaceAndWrongKeyLeavesOutputEmpty) {
  const auto key = derive("secret", 6);
  const auto plain = VLTRandomBytes(1000, 1);
  std::vector<std::uint8_t> buffer(plain);
  buffer.resize(VLTCryptCiphertextLength(plain.size()));
  VLTCspHandle handle = 0;
  cdsaCspAttach(handle);
  std::size_t length = 0;
  // The input is the first 1000 bytes of the same buffer that receives the output, so encryption
  // runs in place; 1000 bytes pad to 1008.
  ASSERT_EQ(cdsaEncrypt(handle, key, std::span(buffer).first(plain.size()), buffer, length), 0);
  ASSERT_EQ(length, buffer.size());
  const std::vector<std::uint8_t> cipher(buffer);

  std::vector<std::uint8_t> out(cipher.size());
  const auto wrong = derive("wrong", 5);
  EXPECT_NE(cdsaDecrypt(handle, wrong, cipher, out, length), kVLTCryptOK);
  // A failed decryption reports a length of 0.
  EXPECT_EQ(length, 0u);

  // Decryption also runs in place and is given the whole buffer. The reported length removes the
  // padding again.
  ASSERT_EQ(cdsaDecrypt(handle, key, buffer, buffer, length), kVLTCryptOK);
  buffer.resize(length);
  EXPECT_EQ(buffer, plain);
  cdsaCspDetach(handle);
}

TEST(VLTCryptTest, RefusesBadRequests) {
  VLTCspHandle handle = 0;
  cdsaCspAttach(handle);
  VLTCryptKey key;
  key.bytes[0] = 1;
  // Algorithm 42 is not accepted.
  EXPECT_NE(cdsaDeriveKey(handle, reinterpret_cast<const std::uint8_t*>("x"), 1, 42, 128, key),
            kVLTCryptOK);
  EXPECT_EQ(key.bytes[0], 0) << "a failed derivation leaves the key zeroed";

  const auto good = derive("secret", 6);
  std::vector<std::uint8_t> small(8), out(64);
  std::size_t length = 99;
  // A 16-byte input needs 32 output bytes, so an 8-byte buffer is refused and the length is reset
  // from 99 to 0.
  EXPECT_EQ(cdsaEncrypt(handle, good, std::vector<std::uint8_t>(16), small, length),
            kVLTCryptErrorOutputTooSmall);
  EXPECT_EQ(length, 0u);
  // Seventeen bytes is not a whole number of 16-byte blocks, and an empty input holds no block.
  // Both are refused.
  EXPECT_NE(cdsaDecrypt(handle, good, std::vector<std::uint8_t>(17), out, length), kVLTCryptOK);
  EXPECT_NE(cdsaDecrypt(handle, good, std::vector<std::uint8_t>(), out, length), kVLTCryptOK);
  // The key left by the failed derivation is refused as having an invalid algorithm.
  EXPECT_EQ(cdsaEncrypt(handle, key, std::vector<std::uint8_t>(4), out, length),
            kVLTCryptErrorInvalidAlgorithm);
  cdsaCspDetach(handle);
}

}  // namespace
