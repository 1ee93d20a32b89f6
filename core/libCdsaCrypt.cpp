/*
 * Password-based AES-128-CBC sealing built on OpenSSL, shaped as a handle-based crypto service. A
 * caller attaches to get a nonzero handle, derives a key from a passphrase with PBKDF2-HMAC-SHA1
 * and the header's fixed salt, encrypts or decrypts whole buffers with that key and the header's
 * fixed init vector, then frees the key and detaches. A handle is only ever checked for being
 * nonzero. No state is kept per handle, and detaching does nothing. Both directions share one
 * cipher routine, which checks the handle, the key and the output room before OpenSSL runs and
 * reports a written length only on success.
 */
#include "libCdsaCrypt.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace {

// The only key size accepted, both when deriving and when ciphering; it matches the
// EVP_aes_128_cbc cipher used below.
constexpr std::uint32_t kAESKeyBits = 128;

// Set once OpenSSL is initialised; unguarded, the service is used from one thread.
bool gCryptInitialised = false;
// Handles start at 1 and count up; 0 is kept for a caller that never attached.
VLTCspHandle gNextHandle = 1;

struct CipherContextFree {
  void operator()(EVP_CIPHER_CTX* context) const noexcept { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

bool _cdsaIsUsableKey(const VLTCryptKey& key) {
  return key.algorithm == kVLTCryptAlgorithmAES && key.sizeInBits == kAESKeyBits;
}

// The two directions differ only in OpenSSL's calls; everything else is shared.
VLTCryptReturn _cdsaRunCipher(VLTCspHandle cspHandle, const VLTCryptKey& key, bool encrypt,
                              std::span<const std::uint8_t> input, std::span<std::uint8_t> output,
                              std::size_t neededOutput, std::size_t& outputLength) {
  // Zeroed first, so every early return reports no output.
  outputLength = 0;
  if (cspHandle == 0) return kVLTCryptErrorNotAttached;
  if (!_cdsaIsUsableKey(key)) return kVLTCryptErrorInvalidAlgorithm;
  if (output.size() < neededOutput) return kVLTCryptErrorOutputTooSmall;
  // Keeps the length within OpenSSL's int arguments, with room for the extra padding block that
  // encryption can add; input that is too long is reported as too little output room.
  if (input.size() > static_cast<std::size_t>(INT32_MAX) - kVLTCryptBlockSize)
    return kVLTCryptErrorOutputTooSmall;

  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) return kVLTCryptErrorInternal;
  const int begun = encrypt ? EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                                                 key.bytes.data(), kVLTCryptInitVector.data())
                            : EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                                                 key.bytes.data(), kVLTCryptInitVector.data());
  if (begun != 1) return kVLTCryptErrorInternal;

  int updated = 0;
  int finished = 0;
  const int inputLength = static_cast<int>(input.size());
  if (encrypt) {
    if (EVP_EncryptUpdate(context.get(), output.data(), &updated, input.data(), inputLength) != 1 ||
        EVP_EncryptFinal_ex(context.get(), output.data() + updated, &finished) != 1)
      return kVLTCryptErrorInternal;
  } else {
    // OpenSSL's default padding is checked in the final step, so a wrong key or damaged ciphertext
    // usually fails here and is reported as a decrypt failure, not an internal error.
    if (EVP_DecryptUpdate(context.get(), output.data(), &updated, input.data(), inputLength) != 1 ||
        EVP_DecryptFinal_ex(context.get(), output.data() + updated, &finished) != 1)
      return kVLTCryptErrorDecryptFailed;
  }
  outputLength = static_cast<std::size_t>(updated) + static_cast<std::size_t>(finished);
  return kVLTCryptOK;
}

}  // namespace

VLTCryptReturn cdsaCspAttach(VLTCspHandle& cspHandle) noexcept {
  if (!gCryptInitialised) {
    if (OPENSSL_init_crypto(0, nullptr) != 1) return kVLTCryptErrorInternal;
    gCryptInitialised = true;
  }
  cspHandle = gNextHandle++;
  // After the counter wraps past its largest value it skips 0, so no handle handed out is 0.
  if (gNextHandle == 0) gNextHandle = 1;  // 0 means "not attached"
  return kVLTCryptOK;
}

VLTCryptReturn cdsaDeriveKey(VLTCspHandle cspHandle, const std::uint8_t* passphrase,
                             std::size_t passphraseLength, std::uint32_t keyAlgorithm,
                             std::uint32_t keySizeInBits, VLTCryptKey& key) noexcept {
  // Cleared first, so a failed derivation leaves an empty key rather than an earlier one.
  key = VLTCryptKey{};
  if (cspHandle == 0) return kVLTCryptErrorNotAttached;
  if (keyAlgorithm != kVLTCryptAlgorithmAES || keySizeInBits != kAESKeyBits)
    return kVLTCryptErrorInvalidAlgorithm;
  // The length must fit PBKDF2's int argument; a null passphrase is allowed only with length 0.
  if ((!passphrase && passphraseLength > 0) || passphraseLength > INT32_MAX)
    return kVLTCryptErrorInvalidKey;

  VLTCryptKey derived;
  derived.algorithm = keyAlgorithm;
  derived.sizeInBits = keySizeInBits;
  static const char kEmpty = 0;
  // A null, empty passphrase reaches OpenSSL as a pointer to a zero byte, not as null.
  const char* pass = passphrase ? reinterpret_cast<const char*>(passphrase) : &kEmpty;
  // The derived length is keySizeInBits / 8, here 128 / 8 = 16 bytes.
  if (PKCS5_PBKDF2_HMAC(pass, static_cast<int>(passphraseLength), kVLTCryptSalt.data(),
                        static_cast<int>(kVLTCryptSalt.size()), kVLTCryptIterations, EVP_sha1(),
                        static_cast<int>(keySizeInBits / 8), derived.bytes.data()) != 1) {
    OPENSSL_cleanse(derived.bytes.data(), derived.bytes.size());
    return kVLTCryptErrorInternal;
  }
  key = derived;
  // The stack copy is wiped once the caller's key holds the bytes.
  OPENSSL_cleanse(derived.bytes.data(), derived.bytes.size());
  return kVLTCryptOK;
}

VLTCryptReturn cdsaEncrypt(VLTCspHandle cspHandle, const VLTCryptKey& key,
                           std::span<const std::uint8_t> plaintext,
                           std::span<std::uint8_t> ciphertext,
                           std::size_t& ciphertextLength) noexcept {
  return _cdsaRunCipher(cspHandle, key, true, plaintext, ciphertext,
                        VLTCryptCiphertextLength(plaintext.size()), ciphertextLength);
}

VLTCryptReturn cdsaDecrypt(VLTCspHandle cspHandle, const VLTCryptKey& key,
                           std::span<const std::uint8_t> ciphertext,
                           std::span<std::uint8_t> plaintext,
                           std::size_t& plaintextLength) noexcept {
  // Rejected before OpenSSL runs: an empty ciphertext, or one of 20 bytes when blocks are 16,
  // cannot be whole CBC blocks.
  if (ciphertext.empty() || ciphertext.size() % kVLTCryptBlockSize != 0) {
    plaintextLength = 0;
    return kVLTCryptErrorDecryptFailed;
  }
  // The plaintext buffer must be at least as long as the ciphertext, because padded CBC plaintext
  // is never longer.
  return _cdsaRunCipher(cspHandle, key, false, ciphertext, plaintext, ciphertext.size(),
                        plaintextLength);
}

VLTCryptReturn cdsaFreeKey(VLTCspHandle, VLTCryptKey& key) noexcept {
  // Wiped with a call the compiler cannot drop, then the key is reset to its empty state.
  OPENSSL_cleanse(key.bytes.data(), key.bytes.size());
  key = VLTCryptKey{};
  return kVLTCryptOK;
}

VLTCryptReturn cdsaCspDetach(VLTCspHandle) noexcept { return kVLTCryptOK; }
