#include "VLTCoreMainProcessing.h"

#include "VLTBinaryReader.h"
#include "VLTDeflate.h"
#include "VLTLog.h"
#include "libCdsaCrypt.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Keeps L, C and D = L - C inside signed 32-bit arithmetic, as the format defines them.
constexpr std::size_t kLargestVisibleRun = 0x7FFF0000;

// Runs attach, derive, the cipher and free key, detach as one sequence.
template <typename CipherStep>
bool _VLTWithPasswordKey(const char* password, CipherStep step) {
  VLTCspHandle handle = 0;
  if (cdsaCspAttach(handle) != kVLTCryptOK) return false;
  VLTCryptKey key;
  const auto* passphrase = reinterpret_cast<const std::uint8_t*>(password);
  bool done = cdsaDeriveKey(handle, passphrase, std::strlen(password), kVLTCryptAlgorithmAES, 128,
                            key) == kVLTCryptOK;
  if (done) done = step(handle, key) == kVLTCryptOK;
  cdsaFreeKey(handle, key);
  cdsaCspDetach(handle);
  return done;
}

// Whether zlib's level 9 may make the ciphertext fit in `largestCipher` bytes where the fast
// stream did not. Level 9 saves a few tenths of a percent more on most data, but much more where
// short repeats abound, which the fast encoder leaves: a sample tells which without a full pass
// (the whole run when it is short; a sample's guess gets some slack).
bool _VLTWorthRetrying(std::span<const std::uint8_t> visible, std::size_t largestCipher) {
  const std::size_t saving = VLTEstimateBestSaving(visible);
  if (saving == 0) return false;
  const std::size_t stream = visible.size() - saving;
  const std::size_t slack = visible.size() / 200;
  return kVLTCryptBlockSize * (stream / kVLTCryptBlockSize + 1) <= largestCipher + slack;
}

void _VLTWriteHeader(VLTData& payload, std::uint32_t fillLength) {
  std::copy(kVLTPayloadMagic.begin(), kVLTPayloadMagic.end(), payload.begin());
  VLTStoreU32(payload, 4, kVLTPayloadVersion, VLTByteOrder::LittleEndian);
  VLTStoreU32(payload, 8, fillLength, VLTByteOrder::LittleEndian);
}

// Deflates and encrypts `visible` into `payload` from `headerLength` on, in place: the payload
// never needs a second copy of the picture's data. Returns the ciphertext's length.
std::optional<std::size_t> _VLTCompressAndEncrypt(std::span<const std::uint8_t> visible, const char* password,
                                                  VLTData& payload, std::size_t headerLength,
                                                  VLTDeflateEffort effort) {
  // Never shorter than the visible run, so the sized shape can be built in the same buffer.
  const auto compressedLength = VLTDeflateInto(visible, payload, headerLength, visible.size(), effort);
  if (!compressedLength) {
    VLTLog(1, "[VLT] Error in deflate %d", -1);
    return std::nullopt;
  }
  VLTLog(1, "[VLT] compressed data length is %d", static_cast<int>(*compressedLength));
  std::size_t cipherLength = 0;
  const auto region = std::span<std::uint8_t>(payload).subspan(headerLength);
  const bool encrypted = _VLTWithPasswordKey(password, [&](VLTCspHandle handle, const VLTCryptKey& key) {
    return cdsaEncrypt(handle, key, region.first(*compressedLength), region, cipherLength);
  });
  if (!encrypted) return std::nullopt;
  VLTLog(1, "[VLT] Encrypted compressed data length is %d", static_cast<int>(cipherLength));
  return cipherLength;
}

// Moves the ciphertext behind `fillLength` zero bytes and cuts the payload to its length.
void _VLTPlaceCipher(VLTData& payload, std::size_t headerLength, std::size_t fillLength,
                     std::size_t cipherLength) {
  payload.resize(std::max(payload.size(), headerLength + fillLength + cipherLength));
  std::memmove(payload.data() + headerLength + fillLength, payload.data() + headerLength, cipherLength);
  std::fill_n(payload.begin() + static_cast<std::ptrdiff_t>(headerLength), fillLength, 0);
  payload.resize(headerLength + fillLength + cipherLength);
}

std::optional<VLTData> _VLTSeal(std::span<const std::uint8_t> visible, const char* password,
                                bool allowGrowth) {
  const std::size_t visibleLength = visible.size();
  if (visibleLength > kLargestVisibleRun) return std::nullopt;
  VLTLog(1, "[VLT] non coded data length is %d", static_cast<int>(visibleLength));
  VLTData payload;
  auto cipherLength = _VLTCompressAndEncrypt(visible, password, payload, kVLTPayloadHeaderLength, VLTDeflateEffort::fast);
  if (!cipherLength) return std::nullopt;
  // A fast stream that misses the sized shape by little: level 9 may make it fit, and a file
  // must never grow where it did not before.
  // The sized shape needs at least one fill byte: D = L - C above the header's 12 bytes.
  const std::size_t largestSizedCipher = visibleLength > kVLTPayloadHeaderLength + 1
                                             ? visibleLength - kVLTPayloadHeaderLength - 1
                                             : 0;
  if (*cipherLength > largestSizedCipher && _VLTWorthRetrying(visible, largestSizedCipher)) {
    cipherLength = _VLTCompressAndEncrypt(visible, password, payload, kVLTPayloadHeaderLength, VLTDeflateEffort::best);
    if (!cipherLength) return std::nullopt;
  }

  const auto difference = static_cast<std::int32_t>(visibleLength) - static_cast<std::int32_t>(*cipherLength);
  if (difference > static_cast<std::int32_t>(kVLTPayloadHeaderLength)) {
    VLTLog(1, "[VLT] Difference is %d!, size of signature %d, padding will be done", difference, 4);
    const auto fillLength = static_cast<std::size_t>(difference) - kVLTPayloadHeaderLength;
    _VLTPlaceCipher(payload, kVLTPayloadHeaderLength, fillLength, *cipherLength);
    _VLTWriteHeader(payload, static_cast<std::uint32_t>(fillLength));
    return payload;
  }
  VLTLog(1, "[VLT] Difference is negative! Problem here!");
  if (!allowGrowth) return std::nullopt;
  VLTLog(1, "[VLT] Will return all data!");
  payload.resize(kVLTPayloadHeaderLength + *cipherLength);
  _VLTWriteHeader(payload, kVLTPayloadGrownFill);
  return payload;
}

std::optional<VLTData> _VLTSealVersion2(std::span<const std::uint8_t> clear, const char* password,
                                        std::size_t room, std::uint32_t version) {
  if (clear.size() > kLargestVisibleRun) return std::nullopt;
  VLTData payload;
  auto cipherLength = _VLTCompressAndEncrypt(clear, password, payload, kVLTPayloadHeaderLength2, VLTDeflateEffort::fast);
  if (!cipherLength) return std::nullopt;
  // As for the first form: level 9 where it may still make the payload fit its room.
  const std::size_t largestCipher = room > kVLTPayloadHeaderLength2 ? room - kVLTPayloadHeaderLength2 : 0;
  if (*cipherLength > largestCipher && _VLTWorthRetrying(clear, largestCipher)) {
    cipherLength = _VLTCompressAndEncrypt(clear, password, payload, kVLTPayloadHeaderLength2, VLTDeflateEffort::best);
    if (!cipherLength) return std::nullopt;
  }
  const std::size_t needed = kVLTPayloadHeaderLength2 + *cipherLength;
  const std::size_t fillLength = room > needed ? room - needed : 0;
  _VLTPlaceCipher(payload, kVLTPayloadHeaderLength2, fillLength, *cipherLength);
  const auto cipher = std::span<const std::uint8_t>(payload).subspan(kVLTPayloadHeaderLength2 + fillLength);
  std::copy(kVLTPayloadMagic.begin(), kVLTPayloadMagic.end(), payload.begin());
  const std::uint32_t fields[] = {version, static_cast<std::uint32_t>(fillLength),
                                  static_cast<std::uint32_t>(clear.size()),
                                  static_cast<std::uint32_t>(*cipherLength)};
  for (std::size_t i = 0; i < std::size(fields); ++i)
    VLTStoreU32(payload, 4 + 4 * i, fields[i], VLTByteOrder::LittleEndian);
  const std::uint32_t checksum = VLTPayloadChecksum(std::span<const std::uint8_t>(payload).first(20), cipher);
  VLTStoreU32(payload, 20, checksum, VLTByteOrder::LittleEndian);
  return payload;
}

VLTResult _VLTUnseal(std::span<const std::uint8_t> payload, const char* password, VLTData& clear) {
  const VLTPayloadHeader header = VLTReadPayloadHeader(payload);
  if (header.status == VLTPayloadStatus::NotSealed) return kVLTResultUnexpectedEncryptedState;
  if (header.status == VLTPayloadStatus::Damaged) return kVLTResultDamagedPayload;

  const auto ciphertext = payload.subspan(header.cipherOffset, header.cipherLength);
  VLTData compressed(ciphertext.size());
  std::size_t compressedLength = 0;
  const bool decrypted = _VLTWithPasswordKey(password, [&](VLTCspHandle handle, const VLTCryptKey& key) {
    return cdsaDecrypt(handle, key, ciphertext, compressed, compressedLength);
  });
  if (!decrypted) return kVLTResultWrongPassword;
  // A version 1 payload is never shorter than the bytes it hides, so more output than its length
  // can only come from damage (or a crafted file); version 2 says how long its clear bytes are.
  const std::size_t limit = header.clearLength.value_or(payload.size());
  auto inflated = VLTInflate(std::span<const std::uint8_t>(compressed).first(compressedLength), limit);
  if (!inflated || (header.clearLength && inflated->size() != *header.clearLength)) return kVLTResultWrongPassword;
  clear = std::move(*inflated);
  return kVLTResultOK;
}
}  // namespace

std::optional<VLTData> VLTCreateCompressedAndEncryptedFromVisibleCF(
    std::span<const std::uint8_t> visible, const char* password, std::uint8_t allowGrowth) noexcept {
  if (!password || !*password) return std::nullopt;
  try {
    return _VLTSeal(visible, password, allowGrowth != 0);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<VLTData> VLTCreateSealedPayload(std::span<const std::uint8_t> clear, const char* password,
                                              std::size_t room, std::uint32_t version) noexcept {
  if (!password || !*password) return std::nullopt;
  if (version != kVLTPayloadVersion2 && version != kVLTPayloadVersion3) return std::nullopt;
  try {
    return _VLTSealVersion2(clear, password, room, version);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

VLTResult VLTUnsealPayload(std::span<const std::uint8_t> payload, const char* password, VLTData& clear) noexcept {
  if (!password || !*password) return kVLTResultNoPassword;
  try {
    return _VLTUnseal(payload, password, clear);
  } catch (const std::bad_alloc&) {
    return kVLTResultGenericError;
  }
}

std::optional<VLTData> VLTCreateVisibleFromCompressedAndEncryptedCF(
    std::span<const std::uint8_t> payload, const char* password) noexcept {
  if (payload.empty()) return std::nullopt;
  VLTData clear;
  if (VLTUnsealPayload(payload, password, clear) != kVLTResultOK) return std::nullopt;
  return clear;
}
