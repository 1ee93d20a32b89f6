#include "VLTGrayJPEG.h"

#include "VLTJPEGVocabulary.h"

#include <array>

namespace {

// The first block's DC coefficient: 8 x (level - 128) with every quantiser 1, a difference of
// category 8 (128 to 255) and so coded as "10" and its eight bits. Every later block repeats
// it: a difference of 0 ("0") and an end of block ("0").
constexpr int kDCValue = 8 * (kVLTGrayJPEGLevel - 128);
static_assert(kDCValue >= 128 && kDCValue <= 255);
constexpr std::size_t kFirstBlockBits = 2 + 8 + 1;
constexpr std::size_t kLaterBlockBits = 2;

// DQT (4 + 1 + 64), SOF0 (4 + 9), DHT for DC (4 + 1 + 16 + 2), DHT for AC (4 + 1 + 16 + 1),
// SOS (4 + 6).
constexpr std::size_t kTablesLength = 69 + 13 + 23 + 22 + 10;

std::size_t _VLTBlockCount(std::uint16_t width, std::uint16_t height) noexcept {
  return ((std::size_t{width} + 7) / 8) * ((std::size_t{height} + 7) / 8);
}

// Packs bits most significant first; a byte FF is followed by a stuffed 00, and the last byte
// is padded with ones, as JPEG entropy-coded data must be.
class _VLTBitWriter {
 public:
  explicit _VLTBitWriter(std::vector<std::uint8_t>& out) : _out(out) {}
  void put(std::uint32_t bits, int count) {
    for (int i = count - 1; i >= 0; --i) {
      _byte = static_cast<std::uint8_t>((_byte << 1) | ((bits >> i) & 1u));
      if (++_filled == 8) _flush();
    }
  }
  void finish() {
    while (_filled != 0) put(1, 1);
  }

 private:
  void _flush() {
    _out.push_back(_byte);
    if (_byte == 0xFF) _out.push_back(0x00);
    _byte = 0;
    _filled = 0;
  }
  std::vector<std::uint8_t>& _out;
  std::uint8_t _byte = 0;
  int _filled = 0;
};

void _VLTAppendMarker(std::vector<std::uint8_t>& out, std::uint16_t marker, std::uint16_t length) {
  out.push_back(static_cast<std::uint8_t>(marker >> 8));
  out.push_back(static_cast<std::uint8_t>(marker));
  out.push_back(static_cast<std::uint8_t>(length >> 8));
  out.push_back(static_cast<std::uint8_t>(length));
}

// A Huffman table whose symbols get the code lengths 1, 2, ... in order.
void _VLTAppendHuffmanTable(std::vector<std::uint8_t>& out, std::uint8_t classAndId,
                            std::initializer_list<std::uint8_t> symbols) {
  _VLTAppendMarker(out, kVLTJPEGMarkerDHT, static_cast<std::uint16_t>(2 + 1 + 16 + symbols.size()));
  out.push_back(classAndId);
  std::array<std::uint8_t, 16> counts{};
  for (std::size_t i = 0; i < symbols.size(); ++i) counts[i] = 1;
  out.insert(out.end(), counts.begin(), counts.end());
  out.insert(out.end(), symbols.begin(), symbols.end());
}

}  // namespace

std::size_t VLTGrayJPEGFrameLength(std::uint16_t width, std::uint16_t height) noexcept {
  const std::size_t bits = kFirstBlockBits + kLaterBlockBits * (_VLTBlockCount(width, height) - 1);
  // No byte of the scan is ever FF: the first holds "10110010" and every later one zeros and
  // the ones of the padding after them, never eight ones.
  return kTablesLength + (bits + 7) / 8;
}

std::vector<std::uint8_t> VLTMakeGrayJPEGFrame(std::uint16_t width, std::uint16_t height) {
  std::vector<std::uint8_t> out;
  out.reserve(VLTGrayJPEGFrameLength(width, height));
  _VLTAppendMarker(out, kVLTJPEGMarkerDQT, 67);
  out.push_back(0x00);  // 8-bit table 0
  out.insert(out.end(), 64, 1);

  _VLTAppendMarker(out, kVLTJPEGMarkerSOF0, 11);
  out.insert(out.end(), {8, static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height),
                         static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
                         1, 1, 0x11, 0});

  _VLTAppendHuffmanTable(out, 0x00, {0x00, 0x08});  // DC: difference 0, difference of category 8
  _VLTAppendHuffmanTable(out, 0x10, {0x00});        // AC: end of block
  _VLTAppendMarker(out, kVLTJPEGMarkerSOS, 8);
  out.insert(out.end(), {1, 1, 0x00, 0, 63, 0});

  _VLTBitWriter scan(out);
  scan.put(0b10, 2);
  scan.put(static_cast<std::uint32_t>(kDCValue), 8);
  scan.put(0, 1);
  for (std::size_t block = 1; block < _VLTBlockCount(width, height); ++block) scan.put(0, 2);
  scan.finish();
  return out;
}
