/*
 * Builds and reads the appended copy of IFD0 that carries a grown payload's excess.
 * VLTTiffMakeSealedIFD0 computes every offset in that copy from the current file length, so its
 * bytes must be appended to exactly that file. VLTTiffReadSealedGrowth finds the three private
 * entries, checks their types and bounds, and decides whether the original IFD0 still matches the
 * copy. When it does not, VLTTiffIFD0WithoutSealedEntries gives the current IFD0 with the entries
 * dropped, sized to be written over it in place.
 */
#include "VLTTiffSealedIFD0.h"

#include <algorithm>
#include <array>

namespace {

using Entry = std::array<std::uint8_t, kVLTTiffEntryLength>;

// Only tag, type and count are filled; the value field stays zero. An inline excess shorter than
// four bytes therefore ends in zeros.
Entry _VLTEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, VLTByteOrder order) {
  Entry entry{};
  VLTStoreU16(entry, 0, tag, order);
  VLTStoreU16(entry, 2, type, order);
  VLTStoreU32(entry, 4, count, order);
  return entry;
}

Entry _VLTLongEntry(std::uint16_t tag, std::uint32_t value, VLTByteOrder order) {
  Entry entry = _VLTEntry(tag, kVLTTiffTypeLong, 1, order);
  VLTStoreU32(entry, 8, value, order);
  return entry;
}

// The three tags sealing adds, skipped both when comparing copies and when stripping them out.
bool _VLTIsOurs(std::uint16_t tag) {
  return tag == kVLTTiffTagSealedExcess || tag == kVLTTiffTagOriginalIFD0 || tag == kVLTTiffTagOriginalLength;
}

// True when `sealed` is still the copy of the IFD at `original` that sealing made: the same
// entries byte for byte, ours aside, and the same next-IFD offset. Another program that rewrote
// the file (moving the image data, say) leaves a copy that no longer matches: restoring the old
// IFD0 then would give a broken file, so that is refused instead.
bool _VLTIsCopyOf(std::span<const std::uint8_t> file, VLTByteOrder order, const VLTTiffIFD& sealed,
                  std::uint32_t original) {
  // Reads the original IFD0 with the same byte order as the copy. A differing next-IFD offset
  // already means the chain was rewritten.
  const auto before = VLTTiffReadIFD(VLTBinaryReader(file, order), original);
  if (!before || before->nextIFDOffset != sealed.nextIFDOffset) return false;
  std::size_t next = 0;
  for (const auto& entry : sealed.entries) {
    if (_VLTIsOurs(entry.tag)) continue;
    // The copy has more non-private entries than the original had.
    if (next == before->entries.size()) return false;
    const auto kept = file.subspan(entry.position, kVLTTiffEntryLength);
    const auto was = file.subspan(before->entries[next++].position, kVLTTiffEntryLength);
    if (!std::equal(kept.begin(), kept.end(), was.begin())) return false;
  }
  // The original must not have entries left over either. For example, copy A, B, F3BA, F3BB, F3BC
  // against original A, B ends with next equal to 2, a match.
  return next == before->entries.size();
}

}  // namespace

std::optional<VLTData> VLTTiffMakeSealedIFD0(std::span<const std::uint8_t> file, const VLTTiffHeader& header,
                                             const VLTTiffIFD& ifd0, std::span<const std::uint8_t> excess) {
  const auto order = header.order;
  // One pad byte when the length is odd, so the appended IFD starts on an even offset.
  const std::size_t pad = file.size() % 2;
  const std::size_t entryCount = ifd0.entries.size() + 3;
  const std::uint64_t ifdPosition = file.size() + pad;
  // The excess follows the count field, the entries and the next-IFD offset. For example, a
  // 1001-byte file with 10 entries gives IFD at 1002, 13 entries, and excess at 1002 + 2 + 156 + 4
  // = 1164.
  const std::uint64_t excessPosition = ifdPosition + 2 + entryCount * kVLTTiffEntryLength + 4;
  // Up to four bytes fit in the value field itself; only longer excess needs an offset and
  // appended bytes.
  const bool excessOutOfLine = excess.size() > kVLTTiffValueFieldLength;
  const std::uint64_t newLength = excessPosition + (excessOutOfLine ? excess.size() : 0);
  // The entry count is a 16-bit field, and every offset stored here is 32-bit.
  if (entryCount > 0xFFFF || newLength > 0xFFFFFFFF || file.size() > 0xFFFFFFFF) return std::nullopt;

  Entry excessEntry = _VLTEntry(kVLTTiffTagSealedExcess, kVLTTiffTypeUndefined,
                                static_cast<std::uint32_t>(excess.size()), order);
  if (excessOutOfLine) VLTStoreU32(excessEntry, 8, static_cast<std::uint32_t>(excessPosition), order);
  else std::copy(excess.begin(), excess.end(), excessEntry.begin() + 8);
  // The original IFD0 offset and the pre-sealing length are what restoring needs to point back and
  // cut the file.
  const std::array<Entry, 3> added = {excessEntry, _VLTLongEntry(kVLTTiffTagOriginalIFD0, header.ifd0Offset, order),
                                      _VLTLongEntry(kVLTTiffTagOriginalLength, static_cast<std::uint32_t>(file.size()), order)};

  VLTData bytes(pad, 0);
  std::array<std::uint8_t, 4> field{};
  // One four-byte buffer serves twice: two bytes for the count here, all four for the next-IFD
  // offset later.
  VLTStoreU16(field, 0, static_cast<std::uint16_t>(entryCount), order);
  bytes.insert(bytes.end(), field.begin(), field.begin() + 2);
  // The entries stay in ascending tag order, as readers expect: ours go before the first
  // original entry with a larger tag.
  bool addedWritten = false;
  for (const auto& entry : ifd0.entries) {
    // Our tags are consecutive, so testing against the largest places all three before the first
    // original entry whose tag exceeds them.
    if (!addedWritten && entry.tag > kVLTTiffTagOriginalLength) {
      for (const auto& ours : added) bytes.insert(bytes.end(), ours.begin(), ours.end());
      addedWritten = true;
    }
    const auto original = file.subspan(entry.position, kVLTTiffEntryLength);
    bytes.insert(bytes.end(), original.begin(), original.end());
  }
  // No original tag was larger, so ours go last.
  if (!addedWritten)
    for (const auto& ours : added) bytes.insert(bytes.end(), ours.begin(), ours.end());
  // The next-IFD offset is copied unchanged, so the copy links to the same following IFD as the
  // original.
  VLTStoreU32(field, 0, ifd0.nextIFDOffset, order);
  bytes.insert(bytes.end(), field.begin(), field.end());
  if (excessOutOfLine) bytes.insert(bytes.end(), excess.begin(), excess.end());
  return bytes;
}

VLTTiffGrowthStatus VLTTiffReadSealedGrowth(std::span<const std::uint8_t> file, VLTByteOrder order,
                                            const VLTTiffIFD& ifd0, VLTTiffSealedGrowth& growth) noexcept {
  const VLTTiffEntry* excess = ifd0.entryWithTag(kVLTTiffTagSealedExcess);
  const VLTTiffEntry* originalIFD0 = ifd0.entryWithTag(kVLTTiffTagOriginalIFD0);
  const VLTTiffEntry* originalLength = ifd0.entryWithTag(kVLTTiffTagOriginalLength);
  // None of the entries present means the file was never grown this way.
  if (!excess && !originalIFD0 && !originalLength) return VLTTiffGrowthStatus::None;
  // A partial set or wrong types cannot be undone reliably, so the growth is reported Damaged.
  if (!excess || !originalIFD0 || !originalLength || excess->type != kVLTTiffTypeUndefined ||
      originalIFD0->type != kVLTTiffTypeLong || originalLength->type != kVLTTiffTypeLong ||
      originalIFD0->count != 1 || originalLength->count != 1)
    return VLTTiffGrowthStatus::Damaged;
  growth.originalIFD0 = *VLTLoadU32(file, originalIFD0->valueFieldPosition(), order);
  growth.originalLength = *VLTLoadU32(file, originalLength->valueFieldPosition(), order);
  growth.excessLength = excess->count;
  // An out-of-line excess is located by the offset in its value field; an inline one lies in the
  // value field itself.
  growth.excessPosition = excess->isOutOfLine() ? *VLTLoadU32(file, excess->valueFieldPosition(), order)
                                                : excess->valueFieldPosition();
  if (!VLTRangeFits(growth.excessPosition, growth.excessLength, file.size())) return VLTTiffGrowthStatus::Damaged;
  // Everything sealing added lies past the original length, and the original IFD0 before it.
  const bool appended = growth.originalLength <= ifd0.position && growth.originalLength <= file.size() &&
                        (!excess->isOutOfLine() || growth.excessPosition >= growth.originalLength);
  // The original IFD0 must start after the header, with at least its two-byte count inside the
  // original length.
  const bool originalInside = growth.originalIFD0 >= kVLTTiffHeaderLength &&
                              std::uint64_t{growth.originalIFD0} + 2 <= growth.originalLength;
  if (!appended || !originalInside) return VLTTiffGrowthStatus::Rewritten;
  // Entries that are whole but no longer match are Rewritten, not Damaged: the current IFD0 serves
  // instead.
  return _VLTIsCopyOf(file, order, ifd0, growth.originalIFD0) ? VLTTiffGrowthStatus::Found
                                                               : VLTTiffGrowthStatus::Rewritten;
}

VLTData VLTTiffIFD0WithoutSealedEntries(std::span<const std::uint8_t> file, VLTByteOrder order,
                                        const VLTTiffIFD& ifd0) {
  // Sized to IFD0's full length and zero-filled, so the write covers it exactly. For example, 13
  // entries take 162 bytes; after dropping three, the count, 10 entries and the next offset end at
  // byte 126, leaving 36 zeros.
  VLTData bytes(ifd0.end() - ifd0.position, 0);
  // Entries start right after the two-byte count.
  std::size_t at = 2;
  for (const auto& entry : ifd0.entries) {
    if (_VLTIsOurs(entry.tag)) continue;
    const auto kept = file.subspan(entry.position, kVLTTiffEntryLength);
    std::copy(kept.begin(), kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    at += kVLTTiffEntryLength;
  }
  // The count is derived from what was actually written, so it agrees with the entries kept.
  VLTStoreU16(bytes, 0, static_cast<std::uint16_t>((at - 2) / kVLTTiffEntryLength), order);
  VLTStoreU32(bytes, at, ifd0.nextIFDOffset, order);
  return bytes;
}
