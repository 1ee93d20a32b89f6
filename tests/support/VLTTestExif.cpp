/*
 * Builds an Exif body: "Exif" and two zero bytes, a TIFF header, IFD0 with one orientation entry,
 * and an optional IFD1 that describes a JPEG thumbnail placed before or after it. It records where
 * each patchable field lies. Offsets written into the TIFF count from kTiffStart. A second
 * function wraps a description in an XMP packet.
 */
#include "VLTTestExif.h"

namespace {

constexpr std::size_t kTiffStart = 6;  // behind "Exif\0\0"

class _TiffWriter {
 public:
  explicit _TiffWriter(VLTByteOrder order) : _order(order) {}
  std::size_t size() const { return _bytes.size(); }
  std::vector<std::uint8_t>& bytes() { return _bytes; }

  // Returns where the value lies, so callers can patch it later.
  std::size_t u16(std::uint16_t value) {
    _bytes.resize(_bytes.size() + 2);
    VLTStoreU16(_bytes, _bytes.size() - 2, value, _order);
    return _bytes.size() - 2;
  }
  std::size_t u32(std::uint32_t value) {
    _bytes.resize(_bytes.size() + 4);
    VLTStoreU32(_bytes, _bytes.size() - 4, value, _order);
    return _bytes.size() - 4;
  }
  void set32(std::size_t at, std::uint32_t value) { VLTStoreU32(_bytes, at, value, _order); }
  // One IFD entry; returns where its value lies.
  std::size_t entry(std::uint16_t tag, std::uint16_t type, std::uint32_t value) {
    u16(tag);
    u16(type);
    // Count 1, with the value held in the entry's own four bytes.
    u32(1);
    return u32(value);
  }

 private:
  VLTByteOrder _order;
  std::vector<std::uint8_t> _bytes;
};

}  // namespace

VLTTestExifBody VLTTestMakeExifBody(const VLTTestExifOptions& options) {
  VLTTestExifBody body;
  _TiffWriter tiff(options.order);
  tiff.bytes() = {'E', 'x', 'i', 'f', 0, 0};
  // For example, a position of 14 in the body is TIFF offset 8.
  auto offsetOf = [](std::size_t at) { return static_cast<std::uint32_t>(at - kTiffStart); };

  body.byteOrderField = tiff.u16(options.order == VLTByteOrder::BigEndian ? 0x4D4D : 0x4949);
  tiff.u16(42);
  // IFD0 follows straight after the 8-byte header.
  body.ifd0OffsetField = tiff.u32(8);
  tiff.u16(1);  // IFD0: the orientation, then the link to IFD1
  tiff.entry(0x0112, 3, 1);
  // Stays 0 unless writeIFD1 patches in the position of IFD1.
  body.ifd1OffsetField = tiff.u32(0);

  const bool withThumbnail = !options.thumbnail.empty();
  auto writeIFD1 = [&] {
    tiff.set32(body.ifd1OffsetField, offsetOf(tiff.size()));
    // One compression entry plus one for each optional tag; each bool adds 0 or 1.
    tiff.u16(static_cast<std::uint16_t>(1 + options.offsetTag + options.lengthTag));
    tiff.entry(0x0103, 3, 6);  // compression: JPEG
    if (options.offsetTag) body.thumbnailOffsetField = tiff.entry(0x0201, 4, 0);
    if (options.lengthTag)
      body.thumbnailLengthField = tiff.entry(0x0202, 4, static_cast<std::uint32_t>(options.thumbnail.size()));
    // A next-IFD link of 0 ends the chain.
    tiff.u32(0);
  };
  if (withThumbnail && !options.ifd1AfterThumbnail) writeIFD1();
  if (withThumbnail) {
    body.thumbnailStart = tiff.size();
    tiff.bytes().insert(tiff.bytes().end(), options.thumbnail.begin(), options.thumbnail.end());
    if (options.ifd1AfterThumbnail) writeIFD1();
    // Patched once the thumbnail's position is known, whichever side of it IFD1 was written.
    if (options.offsetTag) tiff.set32(body.thumbnailOffsetField, offsetOf(body.thumbnailStart));
  }
  body.bytes = std::move(tiff.bytes());
  return body;
}

std::vector<std::uint8_t> VLTTestMakeXmpBody(const std::string& description) {
  // The namespace string, a NUL byte, then the packet with the description inserted as given.
  const std::string packet =
      std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
      "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:description>" +
      description + "</dc:description></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
  return {packet.begin(), packet.end()};
}
