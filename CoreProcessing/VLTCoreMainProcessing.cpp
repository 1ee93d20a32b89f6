#include "VLTCoreMainProcessing.h"

#include "VLTBinaryReader.h"
#include "VLTLog.h"
#include "libCdsaCrypt.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <zlib.h>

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

// Deflates `visible` at level 9 into `out` from `offset`; returns the stream's length Z.
std::optional<std::size_t> _VLTDeflateInto(std::span<const std::uint8_t> visible, VLTData& out,
                                           std::size_t offset) {
  z_stream stream{};
  if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK) return std::nullopt;
  const uLong bound = deflateBound(&stream, static_cast<uLong>(visible.size()));
  // Room for the header, the stream and the cipher's padding block, and never less than the
  // visible run, so the sized shape can be built in the same buffer.
  out.resize(std::max<std::size_t>(visible.size(), offset + bound + kVLTCryptBlockSize));
  stream.next_in = const_cast<Bytef*>(visible.data());
  stream.avail_in = static_cast<uInt>(visible.size());
  stream.next_out = out.data() + offset;
  stream.avail_out = static_cast<uInt>(bound);
  const int status = deflate(&stream, Z_FINISH);
  if (status != Z_STREAM_END) VLTLog(1, "[VLT] Error in deflate %d", status);
  VLTLog(1, "[VLT] compressed data length is %d", static_cast<int>(stream.total_out));
  const std::size_t compressedLength = stream.total_out;
  deflateEnd(&stream);
  if (status != Z_STREAM_END) return std::nullopt;
  return compressedLength;
}

void _VLTWriteHeader(VLTData& payload, std::uint32_t fillLength) {
  std::copy(kVLTPayloadMagic.begin(), kVLTPayloadMagic.end(), payload.begin());
  VLTStoreU32(payload, 4, kVLTPayloadVersion, VLTByteOrder::LittleEndian);
  VLTStoreU32(payload, 8, fillLength, VLTByteOrder::LittleEndian);
}

// Deflates and encrypts `visible` into `payload` from `headerLength` on, in place: the payload
// never needs a second copy of the picture's data. Returns the ciphertext's length.
std::optional<std::size_t> _VLTCompressAndEncrypt(std::span<const std::uint8_t> visible, const char* password,
                                                  VLTData& payload, std::size_t headerLength) {
  const auto compressedLength = _VLTDeflateInto(visible, payload, headerLength);
  if (!compressedLength) return std::nullopt;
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
  const auto cipherLength = _VLTCompressAndEncrypt(visible, password, payload, kVLTPayloadHeaderLength);
  if (!cipherLength) return std::nullopt;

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
  const auto cipherLength = _VLTCompressAndEncrypt(clear, password, payload, kVLTPayloadHeaderLength2);
  if (!cipherLength) return std::nullopt;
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

// Inflates one zlib stream. Nothing unless the stream ends properly, and nothing once the
// output would pass `limit` bytes. One call over the whole input into one buffer: the same
// bytes as feeding it window by window, without zlib copying every window into its history.
std::optional<VLTData> _VLTInflate(std::span<const std::uint8_t> compressed, std::size_t limit) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return std::nullopt;
  VLTData visible(limit + 1);  // one spare byte tells "too long" from "exactly at the limit"
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = visible.data();
  stream.avail_out = static_cast<uInt>(visible.size());
  const int status = inflate(&stream, Z_FINISH);
  const std::size_t produced = stream.total_out;
  inflateEnd(&stream);
  // Z_BUF_ERROR: the input ended early or the output passed the limit; Z_DATA_ERROR,
  // Z_NEED_DICT, Z_MEM_ERROR: not a stream sealing made.
  if (status != Z_STREAM_END || produced > limit) return std::nullopt;
  visible.resize(produced);
  return visible;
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
  auto inflated = _VLTInflate(std::span<const std::uint8_t>(compressed).first(compressedLength), limit);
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
