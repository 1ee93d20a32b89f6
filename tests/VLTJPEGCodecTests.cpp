/*
 * Tests VLTEncodeJPEGFileAtPath and VLTDecodeJPEGFileAtPath, which seal a JPEG in place under a
 * password and restore it. Each case builds a JPEG with the test generators, writes it through
 * CodecFile, runs the codec and compares result codes and file bytes. segmentsOf walks the marker
 * segments on its own to find where each segment starts and where the scan data begins, so the
 * checks can name offsets the codec must keep. Sealing puts a payload ending in FF D9 where the
 * scan data and whatever followed it were, and gray pictures of the same length where previews
 * were. Restoring gives back the original bytes, and every refusal leaves the file unchanged.
 */
#include "VLTBinaryReader.h"
#include "VLTCoreJPEGProcessing.h"
#include "VLTCoreMainProcessing.h"
#include "VLTTestExif.h"
#include "VLTTestJPEG.h"
#include "VLTTestSupport.h"

#include <algorithm>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

// Designated initializers name only the options a case changes; the others keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using Bytes = std::vector<std::uint8_t>;
// Decoding with kWrongPassword after sealing with kPassword must report a wrong password.
constexpr const char* kPassword = "correct horse";
constexpr const char* kWrongPassword = "battery staple";

// Where each marker segment before the scan data starts, and where the scan data starts:
// read here independently of the codec's own walk.
struct Segments {
  // The offset of each segment's first marker byte, with the scan header as the last entry.
  std::vector<std::size_t> starts;
  // Stays 0 when no scan header is reached, as in files cut before it.
  std::size_t dataStart = 0;
};

// Starts after the two start-of-image bytes and reads each big-endian length, which counts itself
// but not the marker. An APP1 segment at offset 2 with length 0x0010 ends at 2 + 2 + 16 = 20,
// where the next segment starts. The walk stops after the scan header or when fewer than four
// bytes remain.
Segments segmentsOf(const Bytes& jpeg) {
  Segments found;
  for (std::size_t at = 2; at + 4 <= jpeg.size();) {
    found.starts.push_back(at);
    const std::size_t length = (jpeg[at + 2] << 8) | jpeg[at + 3];
    // Only the second marker byte is checked; the 0xFF before it is not.
    const bool scan = jpeg[at + 1] == 0xDA;
    at += 2 + length;
    if (scan) {
      found.dataStart = at;
      break;
    }
  }
  return found;
}

// Returns the offset of the first match. A miss records a test failure and returns
// haystack.size().
std::size_t find(const Bytes& haystack, const Bytes& needle) {
  const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  EXPECT_NE(at, haystack.end());
  return static_cast<std::size_t>(at - haystack.begin());
}

// Built with fixed options and seed at each call. Several tests search sealed files for one call's
// bytes after embedding another call's result.
Bytes smallThumbnail() { return VLTTestMakeJPEG({.width = 16, .height = 12, .quality = 70, .seed = 7}); }

// A JPEG without the JFIF header that carries the given segments. noise asks for noisy pixels,
// which compress poorly.
Bytes jpegWithSegments(std::vector<VLTTestJPEGSegment> segments, bool noise = false) {
  return VLTTestMakeJPEG({.noise = noise, .jfifHeader = false, .segments = std::move(segments)});
}

// A JPEG carrying an APP1 (0xE1) segment with the EXIF body built from the options.
Bytes exifJPEG(const VLTTestExifOptions& options) {
  return jpegWithSegments({{0xE1, VLTTestMakeExifBody(options).bytes}});
}

// A file on disk for one case, with the two codecs run on it.
class CodecFile {
 public:
  // _dir is declared before _path, so it already exists when _path is built from it here. The file
  // lives as picture.jpg in a temporary directory this object owns.
  explicit CodecFile(const Bytes& bytes) : _path(_dir / "picture.jpg") { reset(bytes); }
  // A new file each time: truncating one that holds unwritten data makes ext4 flush it to disk.
  void reset(const Bytes& bytes) {
    std::filesystem::remove(_path);
    VLTWriteFileBytes(_path, bytes);
  }
  // Seals the file in place. decode defaults to the same kPassword, so a plain encode then decode
  // round-trips.
  VLTResult encode(const char* password = kPassword) {
    return VLTEncodeJPEGFileAtPath(_path.c_str(), password);
  }
  VLTResult decode(const char* password = kPassword) {
    return VLTDecodeJPEGFileAtPath(_path.c_str(), password);
  }
  // Reads the file from disk again at each call.
  Bytes bytes() const { return VLTReadFileBytes(_path); }

 private:
  VLTTestTempDir _dir;
  std::filesystem::path _path;
};

// Null or empty paths fail as invalid before the password is looked at. A good path with a null or
// empty password fails as having no password. Only then is the file opened, so a missing file or a
// directory gives a generic error. Both entry points answer alike.
TEST(VLTJPEGCodecTest, ChecksPathThenPasswordThenOpensTheFile) {
  VLTTestTempDir dir;
  const auto file = dir / "a.jpg";
  const Bytes original = VLTTestMakeJPEG({});
  VLTWriteFileBytes(file, original);
  const auto missing = dir / "missing.jpg";
  const struct {
    const char* path;
    const char* password;
    VLTResult expected;
  } cases[] = {
      {nullptr, nullptr, kVLTResultInvalidPath}, {"", kPassword, kVLTResultInvalidPath},
      {file.c_str(), nullptr, kVLTResultNoPassword}, {file.c_str(), "", kVLTResultNoPassword},
      {missing.c_str(), kPassword, kVLTResultGenericError},
      {dir.path().c_str(), kPassword, kVLTResultGenericError},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(VLTEncodeJPEGFileAtPath(c.path, c.password), c.expected) << (c.path ? c.path : "null");
    EXPECT_EQ(VLTDecodeJPEGFileAtPath(c.path, c.password), c.expected) << (c.path ? c.path : "null");
  }
  // No case changed the real file, and the missing one was not created.
  EXPECT_EQ(VLTReadFileBytes(file), original);
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// Empty and one-byte files make the encoder report an unsupported type and the decoder a generic
// error. A PNG, and bytes that start with end of image, are unsupported to both. No file is
// changed.
TEST(VLTJPEGCodecTest, RefusesFilesThatAreNotJPEGs) {
  const Bytes png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0};
  const struct {
    const char* name;
    Bytes bytes;
    VLTResult encoder;
    VLTResult decoder;  // cannot read the first two bytes: 2348 for the decoder alone
  } cases[] = {
      {"empty", {}, kVLTResultUnsupportedType, kVLTResultGenericError},
      {"one byte", {0xFF}, kVLTResultUnsupportedType, kVLTResultGenericError},
      {"png", png, kVLTResultUnsupportedType, kVLTResultUnsupportedType},
      {"end of image first", {0xFF, 0xD9, 0xFF, 0xD8}, kVLTResultUnsupportedType, kVLTResultUnsupportedType},
  };
  for (const auto& c : cases) {
    CodecFile file(c.bytes);
    EXPECT_EQ(file.encode(), c.encoder) << c.name;
    EXPECT_EQ(file.decode(), c.decoder) << c.name;
    EXPECT_EQ(file.bytes(), c.bytes) << c.name;
  }
}

// Cameras and phones put more behind the picture: zero padding, maker trailers, a second JPEG
// (an MPF preview), a video. All of it is sealed with the scan data and comes back byte for
// byte, last two bytes included; the sealed file is a JPEG of the same size whose payload is
// followed by FF D9; and nothing of what followed, nor of the picture, can be read from it.
TEST(VLTJPEGCodecTest, SealsWhateverFollowsThePicture) {
  const Bytes jpeg = VLTTestMakeJPEG({.seed = 3});
  const Bytes appended = VLTTestMakeJPEG({.width = 40, .height = 30, .noise = true, .seed = 9});
  const Bytes video = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2', 'm', 'o', 'o', 'v', 'i', 'e'};
  // Appends each tail to the picture, in the order given.
  auto followedBy = [&](std::initializer_list<Bytes> tails) {
    Bytes file = jpeg;
    for (const Bytes& tail : tails) file.insert(file.end(), tail.begin(), tail.end());
    return file;
  };
  const struct {
    const char* name;
    Bytes original;
    Bytes secret;  // bytes behind the picture that must not be readable once sealed
  } cases[] = {
      {"zero padding", followedBy({Bytes(3000, 0)}), {}},
      {"maker trailer", followedBy({Bytes{'M', 'A', 'K', 'E', 'R', 'T', 'R', 'A', 'I', 'L', 'E', 'R'}}),
       Bytes{'M', 'A', 'K', 'E', 'R', 'T', 'R', 'A', 'I', 'L', 'E', 'R'}},
      {"appended JPEG and padding", followedBy({appended, Bytes(100, 0)}), appended},
      {"motion photo", followedBy({video, VLTRandomBytes(5000, 4)}), video},
      {"cut inside the scan data", Bytes(jpeg.begin(), jpeg.end() - 40), {}},
  };
  // The picture as decoded from the unsealed JPEG, compared with what each sealed file shows.
  const auto picture = VLTTestDecodeJPEG(jpeg);
  ASSERT_TRUE(picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodecFile file(c.original);
    ASSERT_EQ(file.encode(), kVLTResultOK);
    const Bytes sealed = file.bytes();
    // Even the case cut inside the scan data, which had no end marker, ends in FF D9 once sealed.
    EXPECT_EQ(Bytes(sealed.end() - 2, sealed.end()), (Bytes{0xFF, 0xD9}));
    // The sealed file still reports the picture's width and height.
    const auto header = VLTTestDecodeJPEG(sealed, false);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, picture->width);
    EXPECT_EQ(header->height, picture->height);
    // Decoding the sealed pixels may fail; if it succeeds, they must differ from the picture.
    if (const auto shown = VLTTestDecodeJPEG(sealed)) {
      EXPECT_NE(shown->pixels, picture->pixels);
    }
    // Zero padding and the cut case have no distinctive bytes to look for.
    if (!c.secret.empty()) {
      EXPECT_EQ(std::search(sealed.begin(), sealed.end(), c.secret.begin(), c.secret.end()), sealed.end());
    }
    // No picture starts anywhere in the sealed data: every start-of-image there fails to decode.
    const Bytes soi = {0xFF, 0xD8, 0xFF};
    for (auto at = std::search(sealed.begin() + 2, sealed.end(), soi.begin(), soi.end()); at != sealed.end();
         at = std::search(at + 1, sealed.end(), soi.begin(), soi.end())) {
      EXPECT_FALSE(VLTTestDecodeJPEG(Bytes(at, sealed.end()), false)) << "a picture at " << (at - sealed.begin());
    }
    // A second seal is refused, and so is a wrong password; neither touches the sealed bytes. The
    // right password then restores the original exactly, tail included.
    EXPECT_EQ(file.encode(), kVLTResultUnexpectedEncryptedState);
    EXPECT_EQ(file.decode(kWrongPassword), kVLTResultWrongPassword);
    EXPECT_EQ(file.bytes(), sealed);
    ASSERT_EQ(file.decode(), kVLTResultOK);
    EXPECT_EQ(file.bytes(), c.original);
  }
}

// A damaged sealed file says so before any password is tried; a wrong password says that.
TEST(VLTJPEGCodecTest, DamagedPayloadIsToldFromAWrongPassword) {
  const Bytes jpeg = VLTTestMakeJPEG({.noise = true});
  CodecFile source(jpeg);
  ASSERT_EQ(source.encode(), kVLTResultOK);
  const Bytes sealed = source.bytes();
  // The payload starts where the original scan data started, because sealing keeps every header in
  // its place, so the offsets below count from there.
  const std::size_t payload = segmentsOf(jpeg).dataStart;
  // Copies the sealed bytes and applies one change to the copy.
  auto with = [&](auto change) {
    Bytes bytes = sealed;
    change(bytes);
    return bytes;
  };
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"a ciphertext byte flipped", with([&](Bytes& b) { b[payload + 100] ^= 0x10; })},
      {"a block cut out", with([&](Bytes& b) { b.erase(b.begin() + static_cast<std::ptrdiff_t>(payload) + 200, b.begin() + static_cast<std::ptrdiff_t>(payload) + 216); })},
      {"unknown version", with([&](Bytes& b) { b[payload + 4] = 7; })},
      {"clear length changed", with([&](Bytes& b) { b[payload + 12] ^= 1; })},
  };
  // Each damaged copy, opened with the right password, is reported as damaged rather than as a
  // wrong password, and it stays as it was.
  for (const auto& c : cases) {
    CodecFile file(c.bytes);
    EXPECT_EQ(file.decode(), kVLTResultDamagedPayload) << c.name;
    EXPECT_EQ(file.bytes(), c.bytes) << c.name;
  }
  CodecFile file(sealed);
  // The intact sealed file with the other password gives WrongPassword, so the two results stay
  // apart.
  EXPECT_EQ(file.decode(kWrongPassword), kVLTResultWrongPassword);
}

// A JPEG to seal and restore, named for the trace. When grows is set, it says whether sealing must
// make the file bigger.
struct RoundTripCase {
  std::string name;
  Bytes jpeg;
  std::optional<bool> grows;  // when the case pins it
};

std::vector<RoundTripCase> roundTripCases() {
  const Bytes thumbnail = smallThumbnail();
  const Bytes xmp = VLTTestMakeXmpBody("a quiet harbour");
  // The same thumbnail inside EXIF, in both byte orders.
  const auto exifBig = VLTTestMakeExifBody({.thumbnail = thumbnail}).bytes;
  const auto exifLittle =
      VLTTestMakeExifBody({.order = VLTByteOrder::LittleEndian, .thumbnail = thumbnail}).bytes;
  Bytes padded = VLTTestMakeJPEG({});  // camera-style zero padding behind the end of image
  // 8192 zero bytes after the first end of image, then a second FF D9. With the size check in
  // expectSealsAndRestores, grows false means the sealed file is exactly as long as this one.
  padded.insert(padded.end(), 8192, 0);
  padded.insert(padded.end(), {0xFF, 0xD9});
  // Only the noise and padded cases pin growth; the others may come out either way.
  return {
      {"baseline", VLTTestMakeJPEG({}), std::nullopt},
      {"progressive", VLTTestMakeJPEG({.progressive = true}), std::nullopt},
      {"restart markers", VLTTestMakeJPEG({.restartInterval = 2}), std::nullopt},
      {"exif big-endian thumbnail", jpegWithSegments({{0xE1, exifBig}}), std::nullopt},
      {"exif little-endian thumbnail, progressive",
       VLTTestMakeJPEG({.progressive = true, .jfifHeader = false, .segments = {{0xE1, exifLittle}}}),
       std::nullopt},
      {"exif then xmp", jpegWithSegments({{0xE1, exifBig}, {0xE1, xmp}}), std::nullopt},
      {"xmp then exif", jpegWithSegments({{0xE1, xmp}, {0xE1, exifLittle}}), std::nullopt},
      {"xmp only", jpegWithSegments({{0xE1, xmp}}), std::nullopt},
      {"noise grows", jpegWithSegments({{0xE1, exifBig}}, true), true},
      {"padded keeps its size", padded, false},
  };
}

bool contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

// Tries every start of image after the file's own with libjpeg, as a viewer hunting for a
// preview would. Whatever decodes there must be a flat gray picture: no piece of a preview.
void expectOnlyGrayPreviews(const Bytes& sealed) {
  const Bytes soi = {0xFF, 0xD8, 0xFF};
  for (auto at = std::search(sealed.begin() + 2, sealed.end(), soi.begin(), soi.end()); at != sealed.end();
       at = std::search(at + 1, sealed.end(), soi.begin(), soi.end())) {
    const auto shown = VLTTestDecodeJPEG(Bytes(at, sealed.end()));
    // Starts that do not decode are accepted; only a readable picture must be gray.
    if (!shown) continue;
    // Every decoded sample must lie in 150..156, a band that holds the 153 the EXIF thumbnail test
    // expects. One value outside it fails that start of image.
    const auto [low, high] = std::minmax_element(shown->pixels.begin(), shown->pixels.end());
    EXPECT_TRUE(*low >= 150 && *high <= 156) << "a picture that is not flat gray at " << (at - sealed.begin());
  }
}

// Seals, checks what every sealed JPEG must show, refuses the wrong password and restores.
void expectSealsAndRestores(const Bytes& original, const std::vector<Bytes>& previews = {}) {
  // A failing ASSERT here only ends this helper, so the caller's remaining loop cases still run.
  const auto picture = VLTTestDecodeJPEG(original);
  ASSERT_TRUE(picture);
  // Taken from the unsealed file; the payload must begin at this offset in the sealed one.
  const std::size_t dataStart = segmentsOf(original).dataStart;
  CodecFile file(original);
  ASSERT_EQ(file.encode(), kVLTResultOK);
  const Bytes sealed = file.bytes();
  // The sealed file may not be shorter than the original.
  ASSERT_GE(sealed.size(), original.size());
  // The payload's magic sits at the original scan data start, so the headers before it kept their
  // total length.
  EXPECT_TRUE(VLTPayloadHasMagic(std::span(sealed).subspan(dataStart)));
  EXPECT_EQ(Bytes(sealed.end() - 2, sealed.end()), (Bytes{0xFF, 0xD9}));

  // Still a JPEG of the same size to a real decoder, but no longer the picture; the headers
  // keep their places, and no preview can be read from them.
  const auto header = VLTTestDecodeJPEG(sealed, false);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->width, picture->width);
  EXPECT_EQ(header->height, picture->height);
  if (const auto shown = VLTTestDecodeJPEG(sealed)) {
    EXPECT_NE(shown->pixels, picture->pixels);
  }
  // Every segment starts where it did, so each hidden preview was covered by bytes of its own
  // length.
  EXPECT_EQ(segmentsOf(sealed).starts, segmentsOf(original).starts);
  // The bytes of each listed preview must be gone from the sealed file.
  for (const Bytes& preview : previews) EXPECT_FALSE(contains(sealed, preview)) << "a preview in clear";
  expectOnlyGrayPreviews(sealed);

  EXPECT_EQ(file.encode(), kVLTResultUnexpectedEncryptedState) << "already sealed";
  EXPECT_EQ(file.decode(kWrongPassword), kVLTResultWrongPassword);
  EXPECT_EQ(file.bytes(), sealed) << "refusals leave the stand-ins and the payload in place";
  // Only the right password restores. After that, decoding the plain file is refused and leaves it
  // alone.
  ASSERT_EQ(file.decode(), kVLTResultOK);
  EXPECT_EQ(file.bytes(), original);
  EXPECT_EQ(file.decode(), kVLTResultUnexpectedEncryptedState) << "never sealed";
  EXPECT_EQ(file.bytes(), original);
}

// Each round-trip case is sealed and restored, with the small thumbnail as the preview to hide.
// Where growth is pinned, the case is sealed once more in a new file to compare sizes.
TEST(VLTJPEGCodecTest, SealsAndRestoresRealJPEGs) {
  for (const auto& c : roundTripCases()) {
    SCOPED_TRACE(c.name);
    expectSealsAndRestores(c.jpeg, {smallThumbnail()});
    if (c.grows) {
      // expectSealsAndRestores keeps its file to itself, so this seal starts from the original
      // bytes again.
      CodecFile file(c.jpeg);
      ASSERT_EQ(file.encode(), kVLTResultOK);
      EXPECT_EQ(file.bytes().size() > c.jpeg.size(), *c.grows);
    }
  }
}

// The prefix bytes, then each part followed by four zero bytes: bodyWith("X", {a, b}) gives X, a,
// 00 00 00 00, b, 00 00 00 00.
Bytes bodyWith(const std::string& prefix, std::initializer_list<Bytes> parts) {
  Bytes body(prefix.begin(), prefix.end());
  for (const Bytes& part : parts) {
    body.insert(body.end(), part.begin(), part.end());
    body.insert(body.end(), {0, 0, 0, 0});
  }
  return body;
}

// Cameras keep larger previews in their maker notes, editors put thumbnails in their own
// segments: every whole picture in any segment before the scan is sealed, the EXIF thumbnail
// also when its stream is cut short, and each place keeps its length.
TEST(VLTJPEGCodecTest, SealsEveryEmbeddedPreview) {
  const Bytes thumbnail = smallThumbnail();
  const Bytes preview = VLTTestMakeJPEG({.width = 120, .height = 80, .quality = 80, .seed = 11});
  const Bytes second = VLTTestMakeJPEG({.width = 32, .height = 24, .progressive = true, .seed = 12});
  const Bytes cutShort(thumbnail.begin(), thumbnail.end() - 20);
  const Bytes exif = VLTTestMakeExifBody({.thumbnail = thumbnail}).bytes;
  // Bytes that look like the stand-in of preview 0, of its length, in the clear file already.
  Bytes lookAlike(preview.size(), 0);
  // The look-alike is as long as preview and already sits in the clear file. It has these header
  // bytes at its start, the preview's length stored big-endian at offset 12, FF D9 at its end and
  // zeros between. Restoring must give it back as it was and not take it for a covered preview.
  const Bytes lookAlikeHeader = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x10, 'V', 'L', 'T', 'P', 0, 0};
  std::copy(lookAlikeHeader.begin(), lookAlikeHeader.end(), lookAlike.begin());
  VLTStoreU32(lookAlike, 12, static_cast<std::uint32_t>(preview.size()), VLTByteOrder::BigEndian);
  lookAlike[lookAlike.size() - 2] = 0xFF;
  lookAlike[lookAlike.size() - 1] = 0xD9;
  const struct {
    const char* name;
    Bytes jpeg;
    std::vector<Bytes> previews;
  } cases[] = {
      {"stand-in look-alike before the preview", jpegWithSegments({{0xE2, bodyWith("X", {lookAlike, preview})}}),
       {preview}},
      {"maker-note preview inside the EXIF segment", jpegWithSegments({{0xE1, bodyWith("", {exif, preview})}}),
       {thumbnail, preview}},
      {"preview in an APP2 segment", jpegWithSegments({{0xE1, exif}, {0xE2, bodyWith("PREVIEW", {preview})}}),
       {thumbnail, preview}},
      {"two pictures in a Photoshop segment", jpegWithSegments({{0xED, bodyWith("Photoshop 3.0", {second, preview})}}),
       {second, preview}},
      {"EXIF thumbnail cut short", jpegWithSegments({{0xE1, VLTTestMakeExifBody({.thumbnail = cutShort}).bytes}}),
       {cutShort}},
      {"EXIF of unknown byte order",
       jpegWithSegments({{0xE1, [&] {
                            // The byte order field is overwritten with XX, so IFD1 cannot be read
                            // and the thumbnail must be found by its content.
                            auto body = VLTTestMakeExifBody({.thumbnail = thumbnail});
                            body.bytes[body.byteOrderField] = body.bytes[body.byteOrderField + 1] = 'X';
                            return body.bytes;
                          }()}}),
       {thumbnail}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case lists what must be absent from the sealed bytes: the EXIF thumbnail where an EXIF
    // body carries one, and every picture placed in another segment.
    expectSealsAndRestores(c.jpeg, c.previews);
  }
}

// The EXIF thumbnail's place shows the gray of the library's cover at the thumbnail's size.
TEST(VLTJPEGCodecTest, ExifThumbnailBecomesAGrayPictureOfItsSize) {
  // Noise makes the original thumbnail large. The gray picture over it must still decode at
  // 160x120 within exactly those bytes.
  const Bytes thumbnail = VLTTestMakeJPEG({.width = 160, .height = 120, .quality = 90, .noise = true, .seed = 5});
  const auto exif = VLTTestMakeExifBody({.thumbnail = thumbnail});
  const Bytes original = jpegWithSegments({{0xE1, exif.bytes}});
  CodecFile file(original);
  ASSERT_EQ(file.encode(), kVLTResultOK);
  const Bytes sealed = file.bytes();
  // Sealing keeps lengths, so the thumbnail's offset in the original also marks the gray picture
  // in the sealed file.
  const std::size_t at = find(original, thumbnail);
  const Bytes standIn(sealed.begin() + static_cast<std::ptrdiff_t>(at),
                      sealed.begin() + static_cast<std::ptrdiff_t>(at + thumbnail.size()));
  const auto shown = VLTTestDecodeJPEG(standIn);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->width, 160);
  EXPECT_EQ(shown->height, 120);
  // Every decoded sample is exactly 153.
  EXPECT_TRUE(std::all_of(shown->pixels.begin(), shown->pixels.end(), [](auto v) { return v == 153; }));
  EXPECT_EQ(Bytes(standIn.end() - 2, standIn.end()), (Bytes{0xFF, 0xD9}));
}

// Editors rewrite the segments before the scan: they move the stand-ins, or drop them. Every
// stand-in still there gets its preview back; the picture always comes back whole.
TEST(VLTJPEGCodecTest, PreviewsComeBackWhereverAnEditorMovedThem) {
  const Bytes thumbnail = smallThumbnail();
  const Bytes preview = VLTTestMakeJPEG({.width = 120, .height = 80, .quality = 80, .seed = 11});
  const Bytes exif = VLTTestMakeExifBody({.thumbnail = thumbnail}).bytes;
  const Bytes xmp = VLTTestMakeXmpBody("tagged while hidden");
  const Bytes makerBody = bodyWith("PREVIEW", {preview});
  const Bytes original = jpegWithSegments({{0xE1, exif}, {0xE2, makerBody}});
  CodecFile file(original);
  ASSERT_EQ(file.encode(), kVLTResultOK);
  const Bytes sealed = file.bytes();
  const auto starts = segmentsOf(sealed).starts;  // the EXIF segment, then APP2, then the rest
  auto segment = [](int marker, const Bytes& body) {
    // The length counts itself and the body but not the marker: a 100-byte body gives 102, stored
    // high byte first.
    const std::size_t length = body.size() + 2;
    Bytes bytesOf = {0xFF, static_cast<std::uint8_t>(marker), static_cast<std::uint8_t>(length >> 8),
                     static_cast<std::uint8_t>(length)};
    bytesOf.insert(bytesOf.end(), body.begin(), body.end());
    return bytesOf;
  };
  auto insertAt = [](Bytes bytes, std::size_t at, const Bytes& inserted) {
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
    return bytes;
  };
  // Removes a segment from its start to the next segment's start. The offsets come from the sealed
  // file but also hold for the original, since sealing keeps every segment start.
  auto eraseSegment = [&](Bytes bytes, std::size_t index) {
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(starts[index]),
                bytes.begin() + static_cast<std::ptrdiff_t>(starts[index + 1]));
    return bytes;
  };
  const Bytes xmpSegment = segment(0xE1, xmp);
  {
    SCOPED_TRACE("an XMP segment added before everything");
    // Everything after offset 2 shifts by the size of the XMP segment. Restoring must still find
    // the payload and the covered previews, and give the original with the same segment inserted.
    file.reset(insertAt(sealed, 2, xmpSegment));
    ASSERT_EQ(file.decode(), kVLTResultOK);
    EXPECT_EQ(file.bytes(), insertAt(original, 2, xmpSegment));
  }
  {
    SCOPED_TRACE("the maker-note segment dropped");
    // Index 1 is the APP2 segment holding the preview. After restoring, the EXIF thumbnail and the
    // scan data come back, and the result equals the original without that segment.
    file.reset(eraseSegment(sealed, 1));
    ASSERT_EQ(file.decode(), kVLTResultOK);
    const Bytes restored = file.bytes();
    EXPECT_EQ(restored, eraseSegment(original, 1)) << "the thumbnail and the picture come back";
    EXPECT_TRUE(VLTTestDecodeJPEG(restored));
  }
}

// Files sealed by the first two forms had their EXIF thumbnail's scan data reversed and
// inverted; restoring them undoes it. A file of those forms with an EXIF byte order they
// refused is no file they made: it is left as it is.
TEST(VLTJPEGCodecTest, EarlierFormsUndoTheThumbnailScramble) {
  // A thumbnail whose scan data is 00 01 02: SOI, a bare SOS header, the data, EOI.
  const Bytes thumbnail = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0x00, 0x01, 0x02, 0xFF, 0xD9};
  for (const auto order : {VLTByteOrder::BigEndian, VLTByteOrder::LittleEndian}) {
    for (const bool badOrder : {false, true}) {
      auto exif = VLTTestMakeExifBody({.order = order, .thumbnail = thumbnail});
      if (badOrder) exif.bytes[exif.byteOrderField] = exif.bytes[exif.byteOrderField + 1] = 'X';
      const Bytes original = jpegWithSegments({{0xE1, exif.bytes}});
      // The offset of the thumbnail's first scan byte: the body's offset in the file, plus the
      // thumbnail's offset in the body, plus 6 bytes for SOI, the FF DA marker and its two length
      // bytes.
      const std::size_t scanData = find(original, exif.bytes) + exif.thumbnailStart + 6;
      const std::size_t dataStart = segmentsOf(original).dataStart;
      const Bytes tail(original.begin() + static_cast<std::ptrdiff_t>(dataStart), original.end());
      // The payload is built directly from the original tail, from the scan data to the end. The
      // thumbnail is therefore left in place and only scrambled below.
      const auto payload = VLTCreateSealedPayload(tail, kPassword, tail.size() - 2);
      ASSERT_TRUE(payload);
      Bytes sealed(original.begin(), original.begin() + static_cast<std::ptrdiff_t>(dataStart));
      // 00 01 02 reversed gives 02 01 00, and inverted gives FD FE FF, written over the
      // thumbnail's scan data. The files with the bad byte order keep the plain data.
      if (!badOrder) std::copy_n(Bytes{0xFD, 0xFE, 0xFF}.begin(), 3, sealed.begin() + static_cast<std::ptrdiff_t>(scanData));
      sealed.insert(sealed.end(), payload->begin(), payload->end());
      sealed.insert(sealed.end(), {0xFF, 0xD9});

      CodecFile file(sealed);
      // With the refused byte order, the decoder gives a generic error and writes nothing.
      if (badOrder) {
        EXPECT_EQ(file.decode(), kVLTResultGenericError);
        EXPECT_EQ(file.bytes(), sealed);
      } else {
        ASSERT_EQ(file.decode(), kVLTResultOK);
        EXPECT_EQ(file.bytes(), original);
      }
    }
  }
}

// EXIF segments whose thumbnail cannot be followed through IFD1: the thumbnail is still found
// by its content and sealed, and the file comes back byte for byte.
TEST(VLTJPEGCodecTest, SealsThumbnailsThatIFD1CannotLeadTo) {
  const Bytes thumbnail = smallThumbnail();
  using Body = VLTTestExifBody;
  // Builds an EXIF body with the small thumbnail unless another is given, then applies the damage
  // to it.
  auto with = [&](VLTTestExifOptions options, std::function<void(Body&)> damage = {}) {
    if (options.thumbnail.empty()) options.thumbnail = thumbnail;
    Body body = VLTTestMakeExifBody(options);
    if (damage) damage(body);
    return body.bytes;
  };
  // Writes a big-endian 32-bit value at a field offset recorded by the body builder.
  auto set32 = [](Body& body, std::size_t field, std::uint32_t value) {
    VLTStoreU32(body.bytes, field, value, VLTByteOrder::BigEndian);
  };
  // The offset of the thumbnail's FF DA within the body, searched from the thumbnail's start.
  auto thumbnailScanHeader = [](const Body& body) {
    const Bytes sos = {0xFF, 0xDA};
    const auto from = body.bytes.begin() + static_cast<std::ptrdiff_t>(body.thumbnailStart);
    const auto at = std::search(from, body.bytes.end(), sos.begin(), sos.end());
    return static_cast<std::size_t>(at - body.bytes.begin());
  };
  // The damages are: DA turned into DB so no scan is found, the scan header's length pushed past
  // the segment, missing tags, and offsets or lengths that point outside the segment or at its
  // header. There are also a thumbnail too short to be a picture and bodies cut to the identifier
  // or into the TIFF header.
  const struct {
    const char* name;
    Bytes exif;
  } cases[] = {
      {"no IFD1", VLTTestMakeExifBody({}).bytes},
      {"thumbnail without a scan", with({}, [&](Body& b) { b.bytes[thumbnailScanHeader(b) + 1] = 0xDB; })},
      {"thumbnail scan header past the segment",
       with({}, [&](Body& b) { b.bytes[thumbnailScanHeader(b) + 2] = 0xFF; })},
      {"IFD1 without the offset tag", with({.offsetTag = false})},
      {"IFD1 without the length tag", with({.lengthTag = false})},
      {"IFD1 stored inside the region it describes", with({.ifd1AfterThumbnail = true})},
      {"thumbnail length 0", with({}, [&](Body& b) { set32(b, b.thumbnailLengthField, 0); })},
      {"thumbnail length past the segment", with({}, [&](Body& b) { set32(b, b.thumbnailLengthField, 0xFFFFFF); })},
      {"IFD0 past the segment", with({}, [&](Body& b) { set32(b, b.ifd0OffsetField, 0xFFFFFFF0); })},
      {"IFD1 past the segment", with({}, [&](Body& b) { set32(b, b.ifd1OffsetField, 0x10000); })},
      {"thumbnail past the segment",
       with({}, [&](Body& b) { set32(b, b.thumbnailOffsetField, 0xFFFFFFFF); })},
      {"thumbnail offset at the TIFF header", with({}, [&](Body& b) { set32(b, b.thumbnailOffsetField, 8); })},
      {"a thumbnail too short to be a picture", with({.thumbnail = {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02, 0xFF, 0xD9}})},
      {"identifier only", Bytes{'E', 'x', 'i', 'f', 0, 0}},
      {"truncated TIFF header", Bytes{'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must seal and restore byte for byte, with the small thumbnail listed as the
    // preview to hide. In bodies that hold no thumbnail, that check has nothing to find.
    expectSealsAndRestores(jpegWithSegments({{0xE1, c.exif}}), {thumbnail});
  }
}

// A payload built from the visible scan data, without its FF D9, is placed after ten bytes of 0x55
// at the data start. The decoder finds it there and rebuilds the original from the data start on.
TEST(VLTJPEGCodecTest, RestoresAPayloadFoundTenBytesIntoTheData) {
  const Bytes jpeg = VLTTestMakeJPEG({});
  const std::size_t dataStart = segmentsOf(jpeg).dataStart;
  const Bytes visible(jpeg.begin() + static_cast<std::ptrdiff_t>(dataStart), jpeg.end() - 2);
  const auto payload = VLTCreateCompressedAndEncryptedFromVisibleCF(visible, kPassword, 1);
  ASSERT_TRUE(payload);
  Bytes shifted(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(dataStart));
  shifted.insert(shifted.end(), 10, 0x55);
  shifted.insert(shifted.end(), payload->begin(), payload->end());
  shifted.insert(shifted.end(), {0xFF, 0xD9});

  CodecFile file(shifted);
  ASSERT_EQ(file.decode(), kVLTResultOK);
  EXPECT_EQ(file.bytes(), jpeg) << "restored from the data start, ending right after FF D9";
}

// Data regions of 0, 3 and 13 bytes, each followed by two more bytes. None holds a payload, so
// each file is refused as never sealed and left alone.
TEST(VLTJPEGCodecTest, MagicTestsNeverLookPastTheDataRegion) {
  const Bytes jpeg = VLTTestMakeJPEG({});
  const Bytes headers(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(segmentsOf(jpeg).dataStart));
  // Three bytes at offset 10 end this region, so any check reading more than three bytes there
  // would reach into the last two.
  const Bytes shortAtTen = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'X', 'T', 'L'};
  for (const Bytes& data : {Bytes{}, Bytes{'X', 'T', 'L'}, shortAtTen}) {
    Bytes original = headers;
    original.insert(original.end(), data.begin(), data.end());
    original.insert(original.end(), {'X', 'T'});  // the last two bytes never count as data
    CodecFile file(original);
    EXPECT_EQ(file.decode(), kVLTResultUnexpectedEncryptedState) << data.size();
    EXPECT_EQ(file.bytes(), original);
  }
}

// Every refusal must leave the file as it was; an accepted damaged file must come back whole.
void expectUntouchedOrRoundTrip(CodecFile& file, const Bytes& original, const std::string& name) {
  SCOPED_TRACE(name);
  // reset writes the damaged bytes as a new file before each run.
  file.reset(original);
  const VLTResult sealed = file.encode();
  if (sealed != kVLTResultOK || file.bytes() == original) {
    EXPECT_EQ(file.bytes(), original) << "result " << sealed;
  } else {
    EXPECT_EQ(file.decode(), kVLTResultOK);
    EXPECT_EQ(file.bytes(), original);
  }
  file.reset(original);
  const VLTResult restored = file.decode();
  EXPECT_EQ(file.bytes(), original) << "result " << restored << ": nothing to restore";
}

// Cuts at every segment start and the five bytes after it, and at and just after the data start;
// in none of them can encoding reach the scan data.
TEST(VLTJPEGCodecTest, TruncatedFilesEndTheWalkWithoutChanges) {
  const auto exif = VLTTestMakeExifBody({.order = VLTByteOrder::LittleEndian, .thumbnail = smallThumbnail()});
  const Bytes jpeg = jpegWithSegments({{0xE1, VLTTestMakeXmpBody("x")}, {0xE1, exif.bytes}});
  const Segments segments = segmentsOf(jpeg);
  std::vector<std::size_t> cuts;
  // The starts include the scan header, so some cuts fall inside it.
  for (const std::size_t start : segments.starts)
    for (const std::size_t delta : {0, 1, 2, 3, 4, 5}) cuts.push_back(start + delta);
  cuts.push_back(segments.dataStart);
  cuts.push_back(segments.dataStart + 1);
  for (const std::size_t cut : cuts) {
    SCOPED_TRACE(cut);
    const Bytes original(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(cut));
    CodecFile file(original);
    EXPECT_EQ(file.encode(), kVLTResultUnsupportedType) << "no scan data reached: nothing hidden";
    // Nothing sealed was found, so decode reports success without writing.
    EXPECT_EQ(file.decode(), kVLTResultOK) << "nothing to restore";
    EXPECT_EQ(file.bytes(), original);
  }
}

TEST(VLTJPEGCodecTest, TruncatedSealedFilesAreRefusedUnchanged) {
  const Bytes jpeg = exifJPEG({.thumbnail = smallThumbnail()});
  CodecFile source(jpeg);
  ASSERT_EQ(source.encode(), kVLTResultOK);
  const Bytes sealed = source.bytes();
  const std::size_t dataStart = segmentsOf(jpeg).dataStart;
  // Two cuts come before the payload magic ends and three after it. dataStart + 2 and + 4 are
  // below dataStart + 6, so they report no sealed state; + 12, + 40 and all but the last three
  // bytes report damage.
  for (const std::size_t keep :
       {dataStart + 2, dataStart + 4, dataStart + 12, dataStart + 40, sealed.size() - 3}) {
    const Bytes original(sealed.begin(), sealed.begin() + static_cast<std::ptrdiff_t>(keep));
    CodecFile file(original);
    // Cut before the magic's end: no payload is left to find. Any later cut is damage.
    const VLTResult expected = keep < dataStart + 6 ? kVLTResultUnexpectedEncryptedState : kVLTResultDamagedPayload;
    EXPECT_EQ(file.decode(), expected) << keep;
    EXPECT_EQ(file.bytes(), original) << keep;
  }
}

// Each segment's length is replaced by values near the true one and far from it, and the shared
// file is reset for every case.
TEST(VLTJPEGCodecTest, CorruptedSegmentLengthsNeverCrashOrHalfWrite) {
  const Bytes jpeg = jpegWithSegments({{0xE1, VLTTestMakeExifBody({.thumbnail = smallThumbnail()}).bytes},
                                       {0xE1, VLTTestMakeXmpBody("x")}});
  const Segments segments = segmentsOf(jpeg);
  CodecFile file(jpeg);
  for (const std::size_t start : segments.starts) {
    // The true big-endian length: 0x00 0x10 gives 16. The wrong values around it push the walk one
    // or two bytes off.
    const std::size_t length = (jpeg[start + 2] << 8) | jpeg[start + 3];
    for (const std::size_t wrong : {std::size_t{0}, std::size_t{1}, std::size_t{2}, length - 1, length + 1,
                                    length + 2, std::size_t{0xFFFF}}) {
      Bytes damaged = jpeg;
      VLTStoreU16(damaged, start + 2, static_cast<std::uint16_t>(wrong), VLTByteOrder::BigEndian);
      expectUntouchedOrRoundTrip(
          file, damaged, "segment at " + std::to_string(start) + " length " + std::to_string(wrong));
    }
  }
  // Lengths that end the walk before any scan: refused, nothing changed.
  for (const std::uint16_t wrong : {0, 1, 0xFFFF}) {
    Bytes damaged = jpeg;
    // From any of these lengths in the first segment, the walk reaches no scan, so encoding is
    // refused and the bytes stay.
    VLTStoreU16(damaged, segments.starts.front() + 2, wrong, VLTByteOrder::BigEndian);
    CodecFile file(damaged);
    EXPECT_EQ(file.encode(), kVLTResultUnsupportedType);
    EXPECT_EQ(file.bytes(), damaged);
  }
}

// Every header byte before the data start is set once to zero and once to its complement, giving
// two damaged files per byte. Each must be refused unchanged or round-trip.
TEST(VLTJPEGCodecTest, AnyDamagedHeaderByteIsRefusedUnchangedOrRoundTrips) {
  const Bytes jpeg = jpegWithSegments({{0xE1, VLTTestMakeXmpBody("x")},
                                       {0xE1, VLTTestMakeExifBody({.thumbnail = smallThumbnail()}).bytes}});
  const std::size_t dataStart = segmentsOf(jpeg).dataStart;
  CodecFile file(jpeg);
  for (std::size_t at = 0; at < dataStart; ++at) {
    // When the byte is already zero, the first variant is the undamaged file, which must simply
    // round-trip.
    for (const std::uint8_t value : {std::uint8_t{0x00}, static_cast<std::uint8_t>(~jpeg[at])}) {
      Bytes damaged = jpeg;
      damaged[at] = value;
      expectUntouchedOrRoundTrip(file, damaged, "byte " + std::to_string(at) + " = " + std::to_string(value));
    }
  }
}

TEST(VLTJPEGCodecTest, FailedWriteLeavesTheFileAsItWas) {
  const Bytes original =
      jpegWithSegments({{0xE1, VLTTestMakeExifBody({.thumbnail = smallThumbnail()}).bytes}}, true);
  CodecFile file(original);
  // Noise does not compress: the payload must grow the file, which a size limit forbids, as a
  // full disk would.
  rlimit saved{};
  // The soft file size limit is lowered to the original size, so any write past it fails.
  getrlimit(RLIMIT_FSIZE, &saved);
  // Ignoring SIGXFSZ makes an oversized write return an error instead of ending the process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = original.size();
  setrlimit(RLIMIT_FSIZE, &limited);
  const VLTResult result = file.encode();
  // The limit and the handler are put back before any check, so later tests run without the limit.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  // The write failed and the file still holds the original bytes.
  EXPECT_EQ(result, kVLTResultGenericError);
  EXPECT_EQ(file.bytes(), original);
}

// Only the markers listed with names here are named. FFC2, FFFF, FFBF and a value without the FF
// high byte all give the unknown-type text.
TEST(VLTJPEGCodecTest, NamesMarkersForTheLog) {
  const struct {
    std::uint16_t marker;
    std::string name;
  } cases[] = {
      {0xFFC0, "SOF: start of frame"}, {0xFFC2, "unknown type"}, {0xFFDA, "SOS: start of scan"},
      {0xFFE1, "APP1: application segment 1 -> EXIF"}, {0xFFED, "APP13 : Photoshop Save As, IRB 8BIM, IPTC"},
      {0xFFFE, "COM: comment"}, {0xFFFF, "unknown type"}, {0xFFBF, "unknown type"}, {0x00E1, "unknown type"},
  };
  for (const auto& c : cases) EXPECT_EQ(_EXIFChunkName(c.marker), c.name) << std::hex << c.marker;
}

}  // namespace
