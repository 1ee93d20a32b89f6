/*
 * Wraps three compression libraries for the sealed payload: ISA-L level 1 or zlib level 9 writes a
 * zlib stream into a caller's buffer at an offset, a level-9 pass over a sample estimates what
 * level 9 would save, and libdeflate inflates a zlib stream up to a byte limit. VLTDeflateInto
 * sizes the buffer before either encoder runs, and every entry point turns exceptions and library
 * errors into an empty optional or zero.
 */
#include "VLTDeflate.h"

#include "libCdsaCrypt.h"

#include <algorithm>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <memory>
#include <zlib.h>

namespace {

// Room for the zlib wrapper around the deflate data.
constexpr std::size_t kWrapperBytes = 64;

// compressBound covers zlib's worst case, and the extra bytes give headroom to ISA-L, which is
// handed the same capacity.
std::size_t _VLTStreamBound(std::size_t length) {
  return compressBound(static_cast<uLong>(length)) + kWrapperBytes;
}

// ISA-L's level 1: some ten times zlib's level 9 on picture data, which is compressed already
// and gains next to nothing from a harder search.
std::optional<std::size_t> _VLTDeflateFast(std::span<const std::uint8_t> input, std::uint8_t* out,
                                           std::size_t capacity) {
  isal_zstream stream;
  isal_deflate_init(&stream);
  // ISA-L's level 1 needs a caller-supplied working buffer of this size, which lives only for this
  // call.
  std::vector<std::uint8_t> levelBuffer(ISAL_DEF_LVL1_DEFAULT);
  stream.level = 1;
  stream.level_buf = levelBuffer.data();
  stream.level_buf_size = static_cast<std::uint32_t>(levelBuffer.size());
  stream.gzip_flag = IGZIP_ZLIB;
  stream.end_of_stream = 1;
  stream.flush = NO_FLUSH;
  stream.next_in = const_cast<std::uint8_t*>(input.data());
  stream.avail_in = static_cast<std::uint32_t>(input.size());
  stream.next_out = out;
  stream.avail_out = static_cast<std::uint32_t>(capacity);
  // A single stateless call must take the whole input; any status but COMP_OK, such as output that
  // overruns the capacity, gives nothing.
  if (isal_deflate_stateless(&stream) != COMP_OK) return std::nullopt;
  return stream.total_out;
}

std::optional<std::size_t> _VLTDeflateBest(std::span<const std::uint8_t> input, std::uint8_t* out,
                                           std::size_t capacity) {
  uLongf length = static_cast<uLongf>(capacity);
  // The length goes in as the room available and comes back as the bytes written.
  if (compress2(out, &length, input.data(), static_cast<uLong>(input.size()), Z_BEST_COMPRESSION) != Z_OK)
    return std::nullopt;
  return length;
}

struct DecompressorReleaser {
  void operator()(libdeflate_decompressor* decompressor) const noexcept { libdeflate_free_decompressor(decompressor); }
};

}  // namespace

std::optional<std::size_t> VLTDeflateInto(std::span<const std::uint8_t> input, std::vector<std::uint8_t>& out,
                                          std::size_t offset, std::size_t minimumSize,
                                          VLTDeflateEffort effort) noexcept {
  // Both encoders take 32-bit lengths; callers keep pictures' runs below that.
  if (input.size() > 0x7FFFFFFF) return std::nullopt;
  try {
    const std::size_t capacity = _VLTStreamBound(input.size());
    // The buffer is at least minimumSize long and keeps one cipher block past the stream bound, so
    // a caller can encrypt the stream in place there.
    out.resize(std::max(minimumSize, offset + capacity + kVLTCryptBlockSize));
    return effort == VLTDeflateEffort::fast ? _VLTDeflateFast(input, out.data() + offset, capacity)
                                            : _VLTDeflateBest(input, out.data() + offset, capacity);
  } catch (...) {
    return std::nullopt;
  }
}

std::size_t VLTEstimateBestSaving(std::span<const std::uint8_t> input) noexcept {
  constexpr std::size_t kSample = 256 * 1024;
  try {
    // Compresses at most the first 256 KiB and scales the fraction saved to the whole input: a
    // 100,000-byte sample that shrinks to 60,000 saves 40%, so a 1,000,000-byte input is estimated
    // to save 400,000.
    const auto sample = input.first(std::min(input.size(), kSample));
    std::vector<std::uint8_t> stream(_VLTStreamBound(sample.size()));
    const auto length = _VLTDeflateBest(sample, stream.data(), stream.size());
    // A failed pass or a stream no shorter than its sample gives 0.
    if (!length || *length >= sample.size()) return 0;
    const double saved = static_cast<double>(sample.size() - *length) / static_cast<double>(sample.size());
    return static_cast<std::size_t>(saved * static_cast<double>(input.size()));
  } catch (...) {
    return 0;
  }
}

// libdeflate: the whole stream in one call, with its checksum, in a third of zlib's time.
std::optional<std::vector<std::uint8_t>> VLTInflate(std::span<const std::uint8_t> stream, std::size_t limit) noexcept {
  try {
    std::unique_ptr<libdeflate_decompressor, DecompressorReleaser> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return std::nullopt;
    // The output is allocated at the full limit before decoding, so a stream can never inflate
    // past it.
    std::vector<std::uint8_t> output(limit);
    std::size_t produced = 0;
    const auto result = libdeflate_zlib_decompress(decompressor.get(), stream.data(), stream.size(), output.data(),
                                                   output.size(), &produced);
    // INSUFFICIENT_SPACE: longer than the limit; BAD_DATA: damaged, cut short or no zlib stream.
    if (result != LIBDEFLATE_SUCCESS) return std::nullopt;
    // Trims the buffer down to the bytes actually produced.
    output.resize(produced);
    return output;
  } catch (...) {
    return std::nullopt;
  }
}
