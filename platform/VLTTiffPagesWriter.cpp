/*
 * Lays out a little-endian TIFF file page by page: each page's pixel rows go in first as one
 * strip, then the page's directory of tagged entries, with any value longer than four bytes placed
 * right behind it. The header's first-directory offset and each directory's next-directory field
 * are written as zero and patched once the following directory's position is known, so the last
 * page's field stays zero and ends the chain. The total size is checked against 32-bit offsets
 * before any byte is written.
 */
#include "VLTTiffPagesWriter.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

enum : std::uint16_t { kShort = 3, kLong = 4, kRational = 5 };

// One directory entry; count is the number of values of its type, so a rational has count 1 but
// two numbers in values.
struct Entry {
  std::uint16_t tag;
  std::uint16_t type;
  std::uint32_t count;
  std::vector<std::uint32_t> values;  // shorts or longs; a rational is numerator, denominator
};

// Little-endian output ("II" files), built by shifts.
class ByteSink {
 public:
  void u16(std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  void u32(std::uint32_t value) {
    u16(static_cast<std::uint16_t>(value));
    u16(static_cast<std::uint16_t>(value >> 16));
  }
  // Keeps the next directory or out-of-line value on an even offset, as TIFF offsets must be
  // word-aligned.
  void padToEven() {
    if (bytes.size() % 2) bytes.push_back(0);
  }
  std::vector<std::uint8_t> bytes;
};

// Three shorts take 6 bytes and one rational 8, both too many for the entry's own four-byte field.
std::uint32_t _VLTValueSize(const Entry& entry) {
  const std::uint32_t unit = entry.type == kShort ? 2 : entry.type == kLong ? 4 : 8;
  return unit * entry.count;
}

void _VLTWriteValues(ByteSink& sink, const Entry& entry) {
  for (std::uint32_t value : entry.values) {
    if (entry.type == kShort) sink.u16(static_cast<std::uint16_t>(value));
    else sink.u32(value);
  }
}

// Resolution as a rational with a denominator of 100, so 72 and 299.5 dpi stay exact.
std::vector<std::uint32_t> _VLTRational(double dpi) {
  // 299.5 dpi becomes 29950/100; zero, negative, NaN or too large a value falls back to 72/1.
  const double scaled = std::round(dpi * 100.0);
  if (!(scaled > 0) || scaled > std::numeric_limits<std::uint32_t>::max()) return {72, 1};
  return {static_cast<std::uint32_t>(scaled), 100};
}

// Entries are pushed in rising tag order, as TIFF readers expect, with the optional ones slotted
// in at their place.
std::vector<Entry> _VLTEntriesOfPage(const VLTTiffPage& page, std::uint32_t stripOffset,
                                     std::uint32_t stripSize) {
  const VLTImageGeometry& geometry = page.image->geometry;
  // Every sample is taken as 8 bits, so 32 bits per pixel gives 4 samples.
  const std::uint16_t samples = static_cast<std::uint16_t>(geometry.bitsPerPixel / 8);
  const bool gray = geometry.colorModel == VLTColorModel::gray;
  std::vector<Entry> entries = {
      {256, kLong, 1, {geometry.width}},
      {257, kLong, 1, {geometry.height}},
      {258, kShort, samples, std::vector<std::uint32_t>(samples, 8)},
      {259, kShort, 1, {1}},               // no compression
      {262, kShort, 1, {gray ? 1u : 2u}},  // black is zero, or RGB
      {273, kLong, 1, {stripOffset}},
  };
  if (page.orientation) entries.push_back({274, kShort, 1, {*page.orientation}});
  entries.push_back({277, kShort, 1, {samples}});
  entries.push_back({278, kLong, 1, {geometry.height}});
  entries.push_back({279, kLong, 1, {stripSize}});
  if (page.dpiWidth && page.dpiHeight) {
    entries.push_back({282, kRational, 1, _VLTRational(*page.dpiWidth)});
    entries.push_back({283, kRational, 1, _VLTRational(*page.dpiHeight)});
  }
  entries.push_back({284, kShort, 1, {1}});  // chunky
  if (page.dpiWidth && page.dpiHeight) entries.push_back({296, kShort, 1, {2}});  // inches
  // Extra-sample value 2 marks the alpha as unassociated, that is not premultiplied.
  if (geometry.colorModel == VLTColorModel::rgba) entries.push_back({338, kShort, 1, {2}});
  return entries;
}

void _VLTAppendStrip(ByteSink& sink, const VLTImage& image) {
  const VLTImageGeometry& geometry = image.geometry;
  // Only the packed bytes of each row are copied: at width 3, 24 bits and bytesPerRow 12, 9 bytes
  // of each row go in and the 3 padding bytes are dropped.
  const std::size_t rowBytes = std::size_t{geometry.width} * (geometry.bitsPerPixel / 8);
  for (std::uint32_t row = 0; row < geometry.height; ++row) {
    const std::uint8_t* start = image.pixels.data() + row * geometry.bytesPerRow;
    sink.bytes.insert(sink.bytes.end(), start, start + rowBytes);
  }
}

// Writes the IFD at the current (even) end, its out-of-line values right behind it, and
// returns the position of its next-IFD field.
std::size_t _VLTAppendDirectory(ByteSink& sink, const std::vector<Entry>& entries) {
  const std::size_t directoryStart = sink.bytes.size();
  // Out-of-line values start after the count (2), 12 bytes per entry and the 4-byte next field: 15
  // entries at 1000 put the first at 1186.
  std::size_t outside = directoryStart + 2 + entries.size() * 12 + 4;
  sink.u16(static_cast<std::uint16_t>(entries.size()));
  for (const Entry& entry : entries) {
    sink.u16(entry.tag);
    sink.u16(entry.type);
    sink.u32(entry.count);
    const std::uint32_t size = _VLTValueSize(entry);
    if (size <= 4) {
      _VLTWriteValues(sink, entry);
      for (std::uint32_t pad = size; pad < 4; ++pad) sink.bytes.push_back(0);
    } else {
      sink.u32(static_cast<std::uint32_t>(outside));
      // Each slot is rounded up to even, matching padToEven in the second pass: a 6-byte value at
      // 1186 puts the next at 1192.
      outside += size + size % 2;
    }
  }
  const std::size_t nextField = sink.bytes.size();
  sink.u32(0);
  // This pass writes the out-of-line values in the order the first pass gave them offsets, so each
  // lands where its entry points.
  for (const Entry& entry : entries) {
    if (_VLTValueSize(entry) <= 4) continue;
    _VLTWriteValues(sink, entry);
    sink.padToEven();
  }
  return nextField;
}

void _VLTPatchU32(ByteSink& sink, std::size_t offset, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) {
    sink.bytes[offset++] = static_cast<std::uint8_t>(value >> shift);
  }
}

}  // namespace

std::optional<std::vector<std::uint8_t>> VLTTiffCreateFileWithPages(std::span<const VLTTiffPage> pages) {
  if (pages.empty()) return std::nullopt;
  // An estimate: the 8-byte header, each page's packed pixels, and 512 bytes per page for its
  // directory and padding.
  std::uint64_t total = 8;
  for (const VLTTiffPage& page : pages) {
    if (!page.image || !VLTImageGeometryIsValid(page.image->geometry, page.image->pixels.size())) {
      return std::nullopt;
    }
    const auto& geometry = page.image->geometry;
    total += std::uint64_t{geometry.width} * (geometry.bitsPerPixel / 8) * geometry.height + 512;
  }
  if (total > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;

  ByteSink sink;
  sink.bytes.reserve(static_cast<std::size_t>(total));
  sink.bytes.insert(sink.bytes.end(), {'I', 'I', 42, 0});
  std::size_t linkToNext = sink.bytes.size();
  sink.u32(0);
  for (const VLTTiffPage& page : pages) {
    const auto stripOffset = static_cast<std::uint32_t>(sink.bytes.size());
    _VLTAppendStrip(sink, *page.image);
    const auto stripSize = static_cast<std::uint32_t>(sink.bytes.size() - stripOffset);
    // The strip size is taken before the pad byte, which belongs to no strip.
    sink.padToEven();
    // Points the previous link, the header's or the last directory's next field, at the directory
    // about to be written.
    _VLTPatchU32(sink, linkToNext, static_cast<std::uint32_t>(sink.bytes.size()));
    linkToNext = _VLTAppendDirectory(sink, _VLTEntriesOfPage(page, stripOffset, stripSize));
  }
  return std::move(sink.bytes);
}
