/*
 * Locates a TIFF's image data blocks (strips, tiles and JPEG thumbnails). It walks IFD0's chain
 * and the SubIFD, EXIF, GPS and interoperability IFDs linked from it. The walker records every IFD
 * and out-of-line value as a structure, and every block of an image IFD as a block. finish drops
 * duplicates and reports Malformed when any block overlaps a structure or another block.
 * VLTTiffAppendBlockBytes and VLTTiffAddBlockWrites walk the blocks in the same order, so bytes
 * gathered by one can be written back by the other.
 */
#include "VLTTiffImageBlocks.h"

#include "VLTByteRanges.h"

#include <algorithm>
#include <set>

namespace {

// More IFDs than this are taken for a crafted file, not a photo.
constexpr std::size_t kLargestIFDCount = 4096;
// Linked IFDs are followed at most four levels below the top chain.
constexpr std::size_t kDeepestSubIFD = 4;

class _VLTBlockWalker {
 public:
  _VLTBlockWalker(std::span<const std::uint8_t> file, VLTByteOrder order) : _reader(file, order) {}

  bool walkChain(std::uint32_t offset, std::size_t depth, bool withImages);
  VLTTiffImageBlocks finish();

 private:
  // The next IFD's offset, or nothing for a malformed IFD.
  std::optional<std::uint32_t> _walkIFD(std::uint32_t offset, std::size_t depth, bool withImages);
  bool _addValueRange(const VLTTiffEntry& entry, std::size_t typeSize);
  std::optional<std::vector<std::uint32_t>> _readArray(const VLTTiffEntry& entry);
  bool _addBlocks(const VLTTiffIFD& ifd, std::uint16_t offsetsTag, std::uint16_t countsTag);
  bool _walkLinkedIFDs(const VLTTiffIFD& ifd, std::size_t depth);

  VLTBinaryReader _reader;
  std::set<std::uint32_t> _visited;
  // The 8-byte file header counts as a structure from the start, so no block may overlap it.
  std::vector<VLTByteRange> _structures{{0, kVLTTiffHeaderLength}};
  std::vector<VLTTiffBlock> _blocks;
  // Counts only the IFDs walked for images: the top chain and SubIFD chains, not EXIF, GPS or
  // interoperability IFDs.
  std::size_t _imageIFDs = 0;
};

// Sizes of the field types, with the IFD type (13) that SubIFDs may use.
std::size_t _VLTTypeSize(std::uint16_t type) noexcept {
  return type == kVLTTiffTypeIFD ? 4 : VLTTiffTypeSize(type);
}

}  // namespace

bool _VLTBlockWalker::_addValueRange(const VLTTiffEntry& entry, std::size_t typeSize) {
  // The size is computed in 64 bits so that count × type size cannot wrap; an oversized result
  // then fails the range check.
  const std::uint64_t size = std::uint64_t{typeSize} * entry.count;
  // Values of 4 bytes or fewer lie inside the entry and are covered by the IFD's own structure.
  if (size <= kVLTTiffValueFieldLength) return true;
  const auto offset = _reader.u32At(entry.valueFieldPosition());
  if (!offset || !VLTRangeFits(*offset, size, _reader.size())) return false;
  _structures.push_back({*offset, size});
  return true;
}

std::optional<std::vector<std::uint32_t>> _VLTBlockWalker::_readArray(const VLTTiffEntry& entry) {
  const std::size_t width = _VLTTypeSize(entry.type);
  // Only 2-byte or 4-byte arrays are read; any other type fails.
  if (width != 2 && width != 4) return std::nullopt;
  const std::uint64_t size = std::uint64_t{width} * entry.count;
  std::size_t position = entry.valueFieldPosition();
  if (size > kVLTTiffValueFieldLength) position = *_reader.u32At(position);
  if (!VLTRangeFits(position, size, _reader.size())) return std::nullopt;
  std::vector<std::uint32_t> values(entry.count);
  for (std::size_t index = 0; index < values.size(); ++index)
    values[index] = width == 2 ? *_reader.u16At(position + 2 * index) : *_reader.u32At(position + 4 * index);
  return values;
}

bool _VLTBlockWalker::_addBlocks(const VLTTiffIFD& ifd, std::uint16_t offsetsTag, std::uint16_t countsTag) {
  const VLTTiffEntry* offsetsEntry = ifd.entryWithTag(offsetsTag);
  const VLTTiffEntry* countsEntry = ifd.entryWithTag(countsTag);
  // Without both arrays there is nothing to locate.
  if (!offsetsEntry || !countsEntry) return true;
  // Arrays of different lengths make the walk fail rather than being paired as far as they go.
  if (offsetsEntry->count != countsEntry->count) return false;
  const auto offsets = _readArray(*offsetsEntry);
  const auto counts = _readArray(*countsEntry);
  if (!offsets || !counts) return false;
  // A single block at offset 0 is a placeholder, not image data.
  if (offsets->size() == 1 && (*offsets)[0] == 0) return true;
  for (std::size_t index = 0; index < offsets->size(); ++index) {
    // Empty blocks are skipped, so they never take part in the overlap test.
    if ((*counts)[index] == 0) continue;
    if (!VLTRangeFits((*offsets)[index], (*counts)[index], _reader.size())) return false;
    _blocks.push_back({(*offsets)[index], (*counts)[index]});
  }
  return true;
}

// SubIFDs hold images too (reduced or full-size versions); the EXIF, GPS and interoperability
// IFDs hold none, but are structures a block must not overwrite.
bool _VLTBlockWalker::_walkLinkedIFDs(const VLTTiffIFD& ifd, std::size_t depth) {
  // At the depth limit the IFD's own blocks still count, but the IFDs it links to are not walked.
  if (depth >= kDeepestSubIFD) return true;
  for (const auto& entry : ifd.entries) {
    const bool images = entry.tag == kVLTTiffTagSubIFDs;
    if (!images && entry.tag != kVLTTiffTagExifIFD && entry.tag != kVLTTiffTagGPSIFD &&
        entry.tag != kVLTTiffTagInteroperabilityIFD)
      continue;
    // A link entry whose type is not 4 bytes wide is skipped rather than treated as malformed.
    if (_VLTTypeSize(entry.type) != 4) continue;
    const auto offsets = _readArray(entry);
    if (!offsets) return false;
    // Each offset in a link array starts a chain of its own; only SubIFD chains are walked for
    // images.
    for (const auto offset : *offsets)
      if (!walkChain(offset, depth + 1, images)) return false;
  }
  return true;
}

std::optional<std::uint32_t> _VLTBlockWalker::_walkIFD(std::uint32_t offset, std::size_t depth, bool withImages) {
  const auto ifd = VLTTiffReadIFD(_reader, offset);
  if (!ifd) return std::nullopt;
  // The structure spans the entry count, the entries and the next-IFD offset.
  _structures.push_back({ifd->position, ifd->end() - ifd->position});
  for (const auto& entry : ifd->entries)
    if (!_addValueRange(entry, _VLTTypeSize(entry.type))) return std::nullopt;
  if (withImages) {
    ++_imageIFDs;
    if (!_addBlocks(*ifd, kVLTTiffTagStripOffsets, kVLTTiffTagStripByteCounts) ||
        !_addBlocks(*ifd, kVLTTiffTagTileOffsets, kVLTTiffTagTileByteCounts) ||
        !_addBlocks(*ifd, kVLTTiffTagJPEGOffset, kVLTTiffTagJPEGLength))
      return std::nullopt;
  }
  if (!_walkLinkedIFDs(*ifd, depth)) return std::nullopt;
  return ifd->nextIFDOffset;
}

bool _VLTBlockWalker::walkChain(std::uint32_t offset, std::size_t depth, bool withImages) {
  while (offset != 0) {
    // An IFD met again (a loop, or two links to one IFD) is walked once.
    if (!_visited.insert(offset).second) return true;
    // The limit counts the distinct IFDs across every chain walked, not only this one.
    if (_visited.size() > kLargestIFDCount) return false;
    const auto next = _walkIFD(offset, depth, withImages);
    if (!next) return false;
    offset = *next;
  }
  return true;
}

VLTTiffImageBlocks _VLTBlockWalker::finish() {
  VLTTiffImageBlocks result;
  result.ifdCount = _imageIFDs;
  // The same block named twice (a thumbnail that is also a strip, say) is one block.
  std::vector<VLTTiffBlock> unique;
  std::set<std::pair<std::uint64_t, std::uint64_t>> seen;
  for (const auto& block : _blocks)
    if (seen.insert({block.offset, block.length}).second) unique.push_back(block);
  // A value several IFDs share (or an IFD met again through a sealed file's copy of IFD0) is one
  // structure; a block must still overlap none of them.
  std::set<std::pair<std::uint64_t, std::uint64_t>> structures;
  for (const auto& range : _structures) structures.insert({range.start, range.length});
  std::vector<VLTByteRange> ranges;
  for (const auto& [start, length] : structures) ranges.push_back({start, length});
  for (const auto& block : unique) ranges.push_back({block.offset, block.length});
  // A single overlap makes the result Malformed, but the blocks and their total are still filled
  // in.
  result.status = VLTByteRangesOverlap(std::move(ranges)) ? VLTTiffBlockWalk::Malformed : VLTTiffBlockWalk::Found;
  for (const auto& block : unique) result.totalBytes += block.length;
  result.blocks = std::move(unique);
  return result;
}

VLTTiffImageBlocks VLTTiffReadImageBlocks(std::span<const std::uint8_t> file, VLTByteOrder order,
                                          std::uint32_t ifd0Offset) {
  _VLTBlockWalker walker(file, order);
  // An IFD0 offset inside the header, or any failure during the walk, returns a
  // default-constructed result.
  if (ifd0Offset < kVLTTiffHeaderLength || !walker.walkChain(ifd0Offset, 0, true)) return {};
  return walker.finish();
}

void VLTTiffAppendBlockBytes(std::span<const std::uint8_t> file, const VLTTiffImageBlocks& blocks, VLTData& out) {
  out.reserve(out.size() + blocks.totalBytes);
  for (const auto& block : blocks.blocks) {
    const auto bytes = file.subspan(block.offset, block.length);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
}

void VLTTiffAddBlockWrites(const VLTTiffImageBlocks& blocks, std::span<const std::uint8_t> data,
                           VLTFilePatchList& patches) {
  std::size_t done = 0;
  for (const auto& block : blocks.blocks) {
    // `data` must hold at least totalBytes bytes; each block takes the bytes right after those of
    // the blocks before it.
    patches.add(block.offset, data.subspan(done, block.length));
    done += block.length;
  }
}

bool VLTTiffIsBigTiff(std::span<const std::uint8_t> file) noexcept {
  if (file.size() < 4) return false;
  const bool big = file[0] == 'M' && file[1] == 'M';
  if (!big && !(file[0] == 'I' && file[1] == 'I')) return false;
  // True only for "II" or "MM" followed by the BigTIFF magic number read in that byte order.
  return VLTLoadU16(file, 2, big ? VLTByteOrder::BigEndian : VLTByteOrder::LittleEndian) == kVLTTiffMagicBig;
}
