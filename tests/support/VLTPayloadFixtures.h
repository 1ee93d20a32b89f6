// Payloads that a codec never writes but a damaged or foreign file may hold.
#pragma once

#include "VLTBinaryReader.h"
#include "VLTCoreMainProcessing.h"

#include <stdexcept>

// A sized payload of `visible`, with `extraFill` more fill bytes: it is that much longer than
// the bytes it restores to, yet unseals correctly.
inline VLTData VLTPayloadLongerThanItsData(std::span<const std::uint8_t> visible, const char* password,
                                           std::size_t extraFill) {
  auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, password, 0);
  if (!payload) throw std::runtime_error("data does not compress enough for a sized payload");
  const auto fill = *VLTLoadU32(*payload, 8, VLTByteOrder::LittleEndian);
  VLTStoreU32(*payload, 8, fill + static_cast<std::uint32_t>(extraFill), VLTByteOrder::LittleEndian);
  payload->insert(payload->begin() + kVLTPayloadHeaderLength, extraFill, 0);
  return *payload;
}
