// Fuzzes unsealing four ways, chosen by the first byte:
//  0: the input as a payload, as read from a damaged file;
//  1: the input as the compressed stream inside a well-encrypted payload, which reaches the
//     inflate step that random ciphertext never gets past;
//  2: the input as visible bytes, sealed as version 1 (growth allowed or not) and unsealed again;
//  3: the input as clear bytes, sealed as version 2 into a room the selector picks, unsealed again.
#include "VLTBinaryReader.h"
#include "VLTCoreMainProcessing.h"
#include "libCdsaCrypt.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kPassword = "fuzz";

VLTData _payloadAround(std::span<const std::uint8_t> compressed, std::uint32_t fill) {
  VLTCspHandle handle = 0;
  cdsaCspAttach(handle);
  VLTCryptKey key;
  cdsaDeriveKey(handle, reinterpret_cast<const std::uint8_t*>(kPassword), std::strlen(kPassword),
                kVLTCryptAlgorithmAES, 128, key);
  const std::size_t fillBytes = fill == kVLTPayloadGrownFill ? 0 : fill;
  VLTData payload(kVLTPayloadHeaderLength + fillBytes + VLTCryptCiphertextLength(compressed.size()));
  std::copy(kVLTPayloadMagic.begin(), kVLTPayloadMagic.end(), payload.begin());
  VLTStoreU32(payload, 4, kVLTPayloadVersion, VLTByteOrder::LittleEndian);
  VLTStoreU32(payload, 8, fill, VLTByteOrder::LittleEndian);
  std::size_t length = 0;
  const auto cipher = std::span<std::uint8_t>(payload).subspan(kVLTPayloadHeaderLength + fillBytes);
  if (cdsaEncrypt(handle, key, compressed, cipher, length) != kVLTCryptOK) std::abort();
  cdsaFreeKey(handle, key);
  cdsaCspDetach(handle);
  return payload;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const std::span<const std::uint8_t> input(data + 1, size - 1);
  switch (selector % 4) {
    case 0:
      VLTCreateVisibleFromCompressedAndEncryptedCF(input, kPassword);
      break;
    case 1: {
      const std::uint32_t fill = selector & 0x80 ? kVLTPayloadGrownFill : selector & 0x3F;
      const auto payload = _payloadAround(input, fill);
      const auto restored = VLTCreateVisibleFromCompressedAndEncryptedCF(payload, kPassword);
      if (restored && restored->size() > payload.size()) std::abort();  // the bomb guard failed
      break;
    }
    case 3: {
      const std::size_t room = input.size() * (selector >> 2) / 63;
      const auto payload = VLTCreateSealedPayload(input, kPassword, room);
      if (!payload) std::abort();  // version 2 always fits, growing when it must
      if (payload->size() < room && payload->size() != kVLTPayloadHeaderLength2 + VLTReadPayloadHeader(*payload).cipherLength)
        std::abort();
      VLTData restored;
      if (VLTUnsealPayload(*payload, kPassword, restored) != kVLTResultOK ||
          !std::equal(restored.begin(), restored.end(), input.begin(), input.end()))
        std::abort();
      break;
    }
    default: {
      const bool grow = selector & 0x80;
      const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(input, kPassword, grow);
      if (!payload) {
        if (grow) std::abort();  // growth allowed always gives a payload
        break;
      }
      if (!grow && payload->size() != input.size()) std::abort();
      const auto restored = VLTCreateVisibleFromCompressedAndEncryptedCF(*payload, kPassword);
      if (!restored || !std::equal(restored->begin(), restored->end(), input.begin(), input.end()))
        std::abort();
    }
  }
  return 0;
}
