/*
 * Tests the payload layer that compresses and encrypts a run of visible bytes into a payload and
 * restores it, using the codecs' own calls and an independent OpenSSL and zlib reader. A
 * first-version payload starts with a 12-byte header: four magic bytes, a little-endian version at
 * offset 4 and a fill field at offset 8. Zero fill bytes follow, then ciphertext in 16-byte
 * blocks; the grown-fill value marks a payload with no fill. Second-version payloads carry a
 * 24-byte header with the clear length, ciphertext length and CRC at offsets 12, 16 and 20, so
 * damage can be told from a wrong password.
 */
#include "VLTCoreMainProcessing.h"
#include "VLTBinaryReader.h"
#include "VLTTestSupport.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <openssl/evp.h>
#include <zlib.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr const char* kPassword = "correct horse";

// Reads the fill field at offset 8 and dereferences the load unchecked, so the payload must hold
// at least 12 bytes.
std::uint32_t fillField(const Bytes& payload) {
  return *VLTLoadU32(payload, 8, VLTByteOrder::LittleEndian);
}

// The third argument allows growth; without it, sealing gives nothing when the payload cannot fit
// in the visible run's own length, as the incompressible and difference-12 tests show.
std::optional<VLTData> seal(const Bytes& visible, bool grow = true) {
  return VLTCreateCompressedAndEncryptedFromVisibleCF(visible, kPassword, grow ? 1 : 0);
}

std::optional<VLTData> unseal(const Bytes& payload, const char* password = kPassword) {
  return VLTCreateVisibleFromCompressedAndEncryptedCF(payload, password);
}

// Random bytes followed by zeros: the zeros cost almost nothing compressed, so L - C rises by
// one for each zero added. Finds the run whose difference is exactly `wanted`.
Bytes visibleWithDifference(int wanted) {
  // A fixed seed gives the same noise on each call, so the search is repeatable.
  const Bytes noise = VLTRandomBytes(200, 5);
  for (std::size_t zeros = 0; zeros < 400; ++zeros) {
    Bytes visible(noise);
    visible.resize(noise.size() + zeros, 0);
    const auto payload = seal(visible);
    // A grown payload is all ciphertext after the header; a sized one is exactly L bytes, so C = L
    // - 12 - fill and L - C = 12 + fill. For example, L = 300 with fill 50 gives C = 238 and a
    // difference of 62.
    const std::size_t cipher = fillField(*payload) == kVLTPayloadGrownFill
                                   ? payload->size() - 12
                                   : payload->size() - 12 - fillField(*payload);
    if (static_cast<int>(visible.size()) - static_cast<int>(cipher) == wanted) return visible;
  }
  // Returns empty data after the failure so callers still compile and run, though their checks
  // then fail.
  ADD_FAILURE() << "no run with difference " << wanted;
  return {};
}

TEST(VLTPayloadTest, CompressibleRunGivesSizedPayloadOfSameLength) {
  const Bytes flat(100000, 0x80);
  // Growth is off, so the flat run must compress enough to fit in its own length.
  const auto payload = seal(flat, false);
  ASSERT_TRUE(payload);
  ASSERT_EQ(payload->size(), flat.size());
  EXPECT_TRUE(VLTPayloadHasMagic(*payload));
  EXPECT_EQ(*VLTLoadU32(*payload, 4, VLTByteOrder::LittleEndian), 1u);
  const std::uint32_t fill = fillField(*payload);
  // Nearly all of the 100000 bytes become zero fill, because the flat run compresses to a few
  // blocks.
  EXPECT_GT(fill, 90000u);
  for (std::size_t i = 12; i < 12 + fill; ++i) ASSERT_EQ((*payload)[i], 0) << i;
  // The ciphertext after the fill is a whole number of AES blocks.
  EXPECT_EQ((payload->size() - 12 - fill) % 16, 0u);
  EXPECT_EQ(unseal(*payload), flat);
}

TEST(VLTPayloadTest, ShapeThresholdIsDifferenceAboveTwelve) {
  const Bytes thirteen = visibleWithDifference(13);
  const auto sized = seal(thirteen, false);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->size(), thirteen.size());
  // A difference of 13 leaves exactly one fill byte: 12 header bytes + 1 fill + C = L.
  EXPECT_EQ(fillField(*sized), 1u);
  EXPECT_EQ(unseal(*sized), thirteen);

  const Bytes twelve = visibleWithDifference(12);
  // A difference of 12 leaves no fill byte; a sized payload needs one, so without growth the seal
  // is refused.
  EXPECT_FALSE(seal(twelve, false)) << "no room for a sized payload without growth";
  const auto grown = seal(twelve, true);
  ASSERT_TRUE(grown);
  // With growth, the grown marker replaces the fill length, and the payload still comes out at
  // exactly L bytes here.
  EXPECT_EQ(grown->size(), twelve.size()) << "grown shape of exactly L bytes";
  EXPECT_EQ(fillField(*grown), kVLTPayloadGrownFill);
  EXPECT_EQ(unseal(*grown), twelve);
}

TEST(VLTPayloadTest, IncompressibleRunGrowsOnlyWhenAllowed) {
  const Bytes noise = VLTRandomBytes(50000, 9);
  EXPECT_FALSE(seal(noise, false));
  const auto grown = seal(noise, true);
  ASSERT_TRUE(grown);
  EXPECT_GT(grown->size(), noise.size());
  // Growth keeps the block alignment: everything after the 12-byte header is ciphertext.
  EXPECT_EQ((grown->size() - 12) % 16, 0u);
  EXPECT_EQ(fillField(*grown), kVLTPayloadGrownFill);
  EXPECT_EQ(unseal(*grown), noise);
}

TEST(VLTPayloadTest, EmptyRunSealsToOneBlockAndUnsealsToEmptyData) {
  const auto payload = seal({}, true);
  ASSERT_TRUE(payload);
  // 28 bytes are the 12-byte header plus one 16-byte block, which holds the compressed empty
  // stream with its padding.
  EXPECT_EQ(payload->size(), 28u);
  const auto restored = unseal(*payload);
  // An empty run must come back as present but empty data, distinct from the empty optional that
  // marks failure.
  ASSERT_TRUE(restored) << "empty data, not nothing";
  EXPECT_TRUE(restored->empty());
}

TEST(VLTPayloadTest, WrongPasswordGivesNothingThenRightOneWorks) {
  const Bytes visible(70000, 3);  // restored through several 16 KiB windows
  const auto payload = seal(visible);
  // A failed unseal leaves the payload usable: the right password still restores it afterwards.
  EXPECT_FALSE(unseal(*payload, "incorrect horse"));
  EXPECT_EQ(unseal(*payload), visible);
}

TEST(VLTPayloadTest, LargeMixedRunRestoresExactlyAcrossWindows) {
  Bytes visible = VLTRandomBytes(300000, 4);
  // Zeroing every third byte makes the random run compressible enough for the sized shape at the
  // full 300000 bytes.
  for (std::size_t i = 0; i < visible.size(); i += 3) visible[i] = 0;
  const auto payload = seal(visible);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->size(), visible.size());
  EXPECT_EQ(unseal(*payload), visible);
}

TEST(VLTPayloadTest, FillBytesAreIgnoredButAnUnknownVersionIsDamage) {
  const Bytes visible(5000, 9);
  auto payload = *seal(visible);
  // Fill bytes are not checked, so changing them must not stop the unseal.
  payload[12] = 0xAA;  // fill bytes
  payload[13] = 0x55;
  EXPECT_EQ(unseal(payload), visible);
  VLTStoreU32(payload, 4, 77, VLTByteOrder::LittleEndian);
  VLTData clear;
  // The optional-returning unseal cannot say why it failed, so the result code is read through
  // VLTUnsealPayload.
  EXPECT_EQ(VLTUnsealPayload(payload, kPassword, clear), kVLTResultDamagedPayload);
}

TEST(VLTPayloadTest, RefusesMissingPasswordsBothWays) {
  const Bytes visible(100, 1);
  EXPECT_FALSE(VLTCreateCompressedAndEncryptedFromVisibleCF(visible, nullptr, 1));
  EXPECT_FALSE(VLTCreateCompressedAndEncryptedFromVisibleCF(visible, "", 1));
  const auto payload = *seal(visible);
  EXPECT_FALSE(unseal(payload, nullptr));
  EXPECT_FALSE(unseal(payload, ""));
}

TEST(VLTPayloadTest, DamagedPayloadsGiveNothing) {
  const Bytes visible = VLTRandomBytes(4000, 2);
  // The sized case compresses well and so has a large fill; the grown case is random and has none.
  const Bytes sized = *seal(Bytes(4000, 1));
  const Bytes grown = *seal(visible);
  auto with = [](Bytes bytes, auto change) { change(bytes); return bytes; };
  const std::vector<std::pair<std::string, Bytes>> cases = {
      {"empty", {}},
      {"shorter than header", Bytes(grown.begin(), grown.begin() + 11)},
      {"header only", Bytes(grown.begin(), grown.begin() + 12)},
      {"wrong magic", with(grown, [](Bytes& b) { b[0] = 'Y'; })},
      {"huge fill length", with(sized, [](Bytes& b) { VLTStoreU32(b, 8, 0xFFFFFFF0u, VLTByteOrder::LittleEndian); })},
      {"fill length to the end", with(sized, [](Bytes& b) { VLTStoreU32(b, 8, static_cast<std::uint32_t>(b.size() - 12), VLTByteOrder::LittleEndian); })},
      {"fill length off by one", with(sized, [](Bytes& b) { VLTStoreU32(b, 8, *VLTLoadU32(b, 8, VLTByteOrder::LittleEndian) + 1, VLTByteOrder::LittleEndian); })},
      {"truncated by a block", Bytes(grown.begin(), grown.end() - 16)},
      {"truncated mid-block", Bytes(grown.begin(), grown.end() - 5)},
      {"flipped ciphertext byte", with(grown, [](Bytes& b) { b[40] ^= 1; })},
      {"flipped last block", with(grown, [](Bytes& b) { b[b.size() - 20] ^= 0x80; })},
      {"garbage ciphertext", with(grown, [](Bytes& b) { auto noise = VLTRandomBytes(b.size() - 12, 77); std::copy(noise.begin(), noise.end(), b.begin() + 12); })},
  };
  // Every case must give nothing rather than partial or wrong data.
  for (const auto& [name, payload] : cases) EXPECT_FALSE(unseal(payload)) << name;
}

// The second version: a 24-byte header that gives the clear length, the ciphertext length and
// its CRC, so that damage is told from a wrong password before the password is tried.
TEST(VLTPayloadVersion2Test, FillsItsRoomWhenItFitsElseIsHeaderAndCiphertext) {
  const Bytes flat(20000, 0x33);
  // The room of 19998 is smaller than the 20000 clear bytes; the payload fills the room exactly,
  // with the ciphertext ending at its last byte.
  const auto sized = VLTCreateSealedPayload(flat, kPassword, 19998);
  ASSERT_TRUE(sized);
  EXPECT_EQ(sized->size(), 19998u);
  const VLTPayloadHeader header = VLTReadPayloadHeader(*sized);
  EXPECT_EQ(header.status, VLTPayloadStatus::Sound);
  EXPECT_EQ(header.version, 2u);
  EXPECT_EQ(header.clearLength, flat.size());
  EXPECT_EQ(header.cipherOffset + header.cipherLength, sized->size());
  EXPECT_EQ(unseal(*sized), flat) << "clear longer than its payload";

  const Bytes noise = VLTRandomBytes(3000, 6);
  // Random data fits neither no room nor a room of 2998, so both give header plus ciphertext with
  // a zero fill field.
  for (const std::size_t room : {std::size_t{0}, std::size_t{2998}}) {
    const auto grown = VLTCreateSealedPayload(noise, kPassword, room);
    ASSERT_TRUE(grown);
    EXPECT_EQ(grown->size(), 24 + VLTReadPayloadHeader(*grown).cipherLength);
    EXPECT_EQ(*VLTLoadU32(*grown, 8, VLTByteOrder::LittleEndian), 0u) << "no fill";
    EXPECT_EQ(unseal(*grown), noise);
  }
  const auto empty = VLTCreateSealedPayload({}, kPassword, 0);
  ASSERT_TRUE(empty);
  // An empty run gives the 24-byte header and one padded block.
  EXPECT_EQ(empty->size(), 24u + 16u);
  EXPECT_EQ(unseal(*empty), Bytes{});
}

TEST(VLTPayloadVersion2Test, DamageIsToldFromAWrongPassword) {
  const Bytes visible = VLTRandomBytes(2000, 8);
  const Bytes sized = *VLTCreateSealedPayload(Bytes(4000, 1), kPassword, 4000);
  const Bytes grown = *VLTCreateSealedPayload(visible, kPassword, 0);
  auto with = [](Bytes bytes, auto change) { change(bytes); return bytes; };
  // Adds a delta to the little-endian field at an offset, so each header field can be thrown off
  // while the rest stay sound.
  auto field = [](std::size_t at, std::uint32_t delta) {
    return [=](Bytes& b) { VLTStoreU32(b, at, *VLTLoadU32(b, at, VLTByteOrder::LittleEndian) + delta, VLTByteOrder::LittleEndian); };
  };
  const std::vector<std::pair<std::string, Bytes>> damaged = {
      {"header cut", Bytes(grown.begin(), grown.begin() + 20)},
      {"unknown version", with(grown, field(4, 1))},
      {"fill length off", with(sized, field(8, 1))},
      {"clear length off", with(grown, field(12, 1))},
      {"ciphertext length off by a block", with(grown, field(16, 16))},
      {"ciphertext CRC off", with(grown, field(20, 1))},
      {"cut by a block", Bytes(grown.begin(), grown.end() - 16)},
      {"a byte more", with(grown, [](Bytes& b) { b.push_back(0); })},
      {"flipped ciphertext byte", with(grown, [](Bytes& b) { b[60] ^= 4; })},
      {"flipped last byte", with(sized, [](Bytes& b) { b.back() ^= 0x80; })},
  };
  VLTData clear;
  for (const auto& [name, payload] : damaged) {
    EXPECT_EQ(VLTUnsealPayload(payload, kPassword, clear), kVLTResultDamagedPayload) << name;
  }
  EXPECT_EQ(VLTUnsealPayload(grown, "incorrect horse", clear), kVLTResultWrongPassword);
  // A run without the magic is reported as not sealed, not as damaged.
  EXPECT_EQ(VLTUnsealPayload(Bytes(100, 7), kPassword, clear), kVLTResultUnexpectedEncryptedState);
  EXPECT_EQ(VLTUnsealPayload(grown, "", clear), kVLTResultNoPassword);
  // After all the refusals the untouched grown payload still opens and matches the random input.
  ASSERT_EQ(VLTUnsealPayload(grown, kPassword, clear), kVLTResultOK);
  EXPECT_EQ(clear, visible);
}

// Opens a payload the way an independent reader would, from the format alone: PBKDF2-HMAC-SHA1
// of the password with the salt "kelpDust" (1000 rounds), AES-128-CBC with the IV "Vaultshot
// sealIV", then plain zlib. Nothing of the code under test takes part.
std::optional<Bytes> openIndependently(const Bytes& payload, const char* password) {
  // Anything shorter than the first-version header cannot be parsed.
  if (payload.size() < 12) return std::nullopt;
  const auto field = [&](std::size_t at) {
    return std::uint32_t(payload[at]) | std::uint32_t(payload[at + 1]) << 8 | std::uint32_t(payload[at + 2]) << 16 |
           std::uint32_t(payload[at + 3]) << 24;
  };
  const std::uint32_t version = field(4), fill = field(8);
  std::size_t cipherAt = 0;
  // The fill value of all ones marks a grown first-version payload, whose ciphertext starts right
  // after the header; otherwise it starts after the fill bytes.
  if (version == 1) cipherAt = fill == 0xFFFFFFFF ? 12 : 12 + fill;
  else if (version == 2) cipherAt = 24 + fill;
  else return std::nullopt;
  unsigned char key[16];
  const unsigned char salt[] = {'k', 'e', 'l', 'p', 'D', 'u', 's', 't'};
  if (PKCS5_PBKDF2_HMAC(password, static_cast<int>(std::strlen(password)), salt, sizeof salt, 1000, EVP_sha1(),
                        sizeof key, key) != 1)
    return std::nullopt;
  const unsigned char iv[] = {'V', 'a', 'u', 'l', 't', 's', 'h', 'o', 't', ' ', 's', 'e', 'a', 'l', 'I', 'V'};
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  // The decrypted stream is written into a buffer as long as the whole payload.
  Bytes compressed(payload.size());
  int length = 0, last = 0;
  if (EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, key, iv) != 1 ||
      EVP_DecryptUpdate(context.get(), compressed.data(), &length, payload.data() + cipherAt,
                        static_cast<int>(payload.size() - cipherAt)) != 1 ||
      EVP_DecryptFinal_ex(context.get(), compressed.data() + length, &last) != 1)
    return std::nullopt;
  // The clear output is capped at 1 MiB; a longer run makes uncompress fail and gives nothing.
  Bytes clear(1 << 20);
  uLongf clearLength = clear.size();
  if (uncompress(clear.data(), &clearLength, compressed.data(), static_cast<uLong>(length + last)) != Z_OK)
    return std::nullopt;
  clear.resize(clearLength);
  return clear;
}

// The fast encoder must never make a file grow that zlib's level 9 kept at its size: wherever a
// level 9 stream would give the sized shape, the payload is sized. Runs around the boundary:
// noise followed by more and more three-byte repeats of it, which level 9 turns into matches and
// the fast encoder does not.
TEST(VLTPayloadTest, APayloadIsSizedWhereverLevelNineWouldMakeItFit) {
  const Bytes noise = VLTRandomBytes(3000, 11);
  const Bytes picks = VLTRandomBytes(4000, 12);
  int sizedByLevelNine = 0;
  for (std::size_t tail = 0; tail < 200; tail += 4) {
    Bytes visible(noise);
    for (std::size_t i = 0; i < tail; ++i) {
      // Picks a pseudo-random start below 2900, so each three-byte copy lies inside the 3000 bytes
      // of noise.
      const std::size_t from = (picks[i] * 11u + picks[i + 1]) % 2900;
      visible.insert(visible.end(), noise.begin() + static_cast<std::ptrdiff_t>(from),
                     noise.begin() + static_cast<std::ptrdiff_t>(from + 3));
      visible.push_back(picks[i + 2]);
    }
    Bytes stream(compressBound(static_cast<uLong>(visible.size())));
    uLongf streamLength = stream.size();
    ASSERT_EQ(compress2(stream.data(), &streamLength, visible.data(), static_cast<uLong>(visible.size()), 9), Z_OK);
    // Padding always adds 1 to 16 bytes: a 3000-byte stream gives 16 * (187 + 1) = 3008 bytes of
    // ciphertext.
    const std::size_t levelNineCipher = 16 * (streamLength / 16 + 1);
    // Only runs where level 9 would leave at least one fill byte, a difference above 12, are
    // required to come out sized.
    if (levelNineCipher + 12 >= visible.size()) continue;
    ++sizedByLevelNine;
    const auto payload = seal(visible, false);
    ASSERT_TRUE(payload) << "tail " << tail;
    EXPECT_EQ(payload->size(), visible.size());
    EXPECT_EQ(unseal(*payload), visible);
  }
  // Requiring more than ten qualifying runs makes sure the boundary was actually crossed.
  EXPECT_GT(sizedByLevelNine, 10);
}

TEST(VLTPayloadTest, PayloadsOpenWithTheFormatAloneBothWays) {
  // Any change to the key derivation, the IV or the layout breaks every photo sealed before:
  // what is sealed now opens with the format alone and plain zlib, whatever encoder wrote it.
  const std::string text(4096, 'v');
  const Bytes visible(text.begin(), text.end());
  const Bytes noise = VLTRandomBytes(5000, 3);
  // Both a compressible run and random data are sealed by both encoders, first version with growth
  // and second version with no room.
  for (const Bytes& clear : {visible, noise}) {
    for (const auto& payload : {VLTCreateCompressedAndEncryptedFromVisibleCF(clear, "secret", 1),
                                VLTCreateSealedPayload(clear, "secret", 0)}) {
      ASSERT_TRUE(payload);
      EXPECT_EQ(openIndependently(*payload, "secret"), clear);
    }
  }

  // And what earlier versions stored opens today: a grown payload of "Vaultshot format 1".
  const Bytes stored = {
      0x58, 0x54, 0x4c, 0x56, 0x01, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x35, 0x18, 0x70,
      0xc2, 0x4c, 0xc0, 0xe1, 0x76, 0x59, 0x0e, 0xe0, 0x37, 0x96, 0x5b, 0xc0, 0x97, 0x3d, 0x31,
      0xa4, 0x42, 0xcb, 0x95, 0xef, 0x89, 0x09, 0x58, 0xc9, 0x5d, 0x1e, 0x33, 0xe8, 0xa8};
  const auto restored = VLTCreateVisibleFromCompressedAndEncryptedCF(stored, "secret");
  ASSERT_TRUE(restored);
  EXPECT_EQ(std::string(restored->begin(), restored->end()), "Vaultshot format 1");
  // The stored bytes must open the same way through the independent reader as through the codec.
  EXPECT_EQ(openIndependently(stored, "secret"), *restored);
}

}  // namespace
