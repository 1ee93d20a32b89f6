/*
 * Checks a Nikon raw file without ever writing to it: encoding asks the probe for the first four
 * bytes and checks the TIFF byte order and magic, while decoding asks for no bytes and only passes
 * on the probe's result.
 */
#include "VLTCoreNikonRawProcessing.h"

#include "VLTCodecFileProbe.h"
#include "VLTTiffVocabulary.h"

VLTResult VLTEncodeNikonRawFileAtPath(const char* path, const char* password) noexcept {
  std::vector<std::uint8_t> head;
  // Byte order and magic: the IFD0 offset after them is not looked at.
  if (const VLTResult result = VLTProbeCodecFile(path, password, 4, head)) return result;
  // Guards the reads of bytes 0 to 3 below against a shorter head.
  if (head.size() < 4) return kVLTResultGenericError;
  VLTByteOrder order;
  if (head[0] == 'M' && head[1] == 'M') order = VLTByteOrder::BigEndian;
  else if (head[0] == 'I' && head[1] == 'I') order = VLTByteOrder::LittleEndian;
  else return kVLTResultGenericError;
  // Bytes 2 and 3 are read in the order just chosen, so "II" followed by 2A 00 reads as 42.
  return VLTLoadU16(head, 2, order) == kVLTTiffMagic ? kVLTResultOK : kVLTResultGenericError;
}

VLTResult VLTDecodeNikonRawFileAtPath(const char* path, const char* password) noexcept {
  std::vector<std::uint8_t> head;
  return VLTProbeCodecFile(path, password, 0, head);
}
