/*
 * Makes real JPEG files for the tests and reads them back through libjpeg. VLTTestMakeJPEG draws
 * an RGB picture with _picture and passes it to _compress, and VLTTestDecodeJPEG runs _decompress.
 * Each helper installs an _ErrorTrap whose error_exit longjmps back to its setjmp, so a libjpeg
 * failure becomes a false return. The public function then destroys the libjpeg object on both
 * paths.
 */
#include "VLTTestJPEG.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <random>
#include <stdexcept>

namespace {

// manager must stay the first member, because _jumpOut casts the jpeg_error_mgr pointer that
// libjpeg holds back to the whole trap.
struct _ErrorTrap {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

[[noreturn]] void _jumpOut(j_common_ptr info) {
  std::longjmp(reinterpret_cast<_ErrorTrap*>(info->err)->jump, 1);
}

void _quiet(j_common_ptr, int) {}

std::vector<std::uint8_t> _picture(const VLTTestJPEGOptions& options) {
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(options.width) * options.height * 3);
  std::mt19937 engine(options.seed);
  for (int y = 0; y < options.height; ++y)
    for (int x = 0; x < options.width; ++x)
      for (int c = 0; c < 3; ++c) {
        // Red (c 0) follows x alone, since the y term is multiplied by c; green adds the y ramp,
        // and blue doubles it and wraps through the mask. With width 64 and x 32, the x term is
        // 32*255/64 = 127.
        const int smooth = (x * 255 / options.width + y * 255 / options.height * c) & 0xFF;
        rgb[(static_cast<std::size_t>(y) * options.width + x) * 3 + c] =
            static_cast<std::uint8_t>(options.noise ? engine() >> 24 : smooth);
      }
  return rgb;
}

// Runs with libjpeg's error exit jumping back here; no C++ object lives in this frame.
bool _compress(jpeg_compress_struct* info, _ErrorTrap* trap, const VLTTestJPEGOptions* options,
               const std::vector<std::uint8_t>* rgb, unsigned char** out, unsigned long* outSize) {
  info->err = jpeg_std_error(&trap->manager);
  trap->manager.error_exit = _jumpOut;
  // setjmp returns 0 on the way in and 1 when _jumpOut lands here. error_exit is set first, so
  // even a failing jpeg_create_compress jumps back.
  if (setjmp(trap->jump)) return false;
  jpeg_create_compress(info);
  jpeg_mem_dest(info, out, outSize);
  info->image_width = static_cast<JDIMENSION>(options->width);
  info->image_height = static_cast<JDIMENSION>(options->height);
  info->input_components = 3;
  info->in_color_space = JCS_RGB;
  jpeg_set_defaults(info);
  // jpeg_set_defaults resets the JFIF and restart settings, so the options are applied after it.
  // TRUE keeps the quantization tables within baseline limits.
  jpeg_set_quality(info, options->quality, TRUE);
  info->write_JFIF_header = options->jfifHeader ? TRUE : FALSE;
  info->restart_interval = options->restartInterval;
  if (options->progressive) jpeg_simple_progression(info);
  jpeg_start_compress(info, TRUE);
  // Markers have to go between jpeg_start_compress, which writes SOI and any JFIF APP0, and the
  // first scanline.
  for (const auto& segment : options->segments)
    jpeg_write_marker(info, segment.marker, segment.body.data(),
                      static_cast<unsigned>(segment.body.size()));
  while (info->next_scanline < info->image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(rgb->data()) +
                   static_cast<std::size_t>(info->next_scanline) * options->width * 3;
    jpeg_write_scanlines(info, &row, 1);
  }
  jpeg_finish_compress(info);
  return true;
}

bool _decompress(jpeg_decompress_struct* info, _ErrorTrap* trap, std::span<const std::uint8_t> bytes,
                 bool pixels, VLTTestDecodedJPEG* decoded) {
  info->err = jpeg_std_error(&trap->manager);
  trap->manager.error_exit = _jumpOut;
  trap->manager.emit_message = _quiet;
  if (setjmp(trap->jump)) return false;
  jpeg_create_decompress(info);
  jpeg_mem_src(info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(info, TRUE);
  decoded->width = static_cast<int>(info->image_width);
  decoded->height = static_cast<int>(info->image_height);
  // A header-only read stops before jpeg_start_decompress, and pixels stays empty.
  if (!pixels) return true;
  // The output colour space has to be chosen between reading the header and starting
  // decompression.
  info->out_color_space = JCS_RGB;
  jpeg_start_decompress(info);
  const std::size_t stride = static_cast<std::size_t>(info->output_width) * 3;
  decoded->pixels.resize(stride * info->output_height);
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = decoded->pixels.data() + stride * info->output_scanline;
    jpeg_read_scanlines(info, &row, 1);
  }
  jpeg_finish_decompress(info);
  return true;
}

}  // namespace

std::vector<std::uint8_t> VLTTestMakeJPEG(const VLTTestJPEGOptions& options) {
  const auto rgb = _picture(options);
  jpeg_compress_struct info{};
  _ErrorTrap trap{};
  unsigned char* out = nullptr;
  unsigned long outSize = 0;
  const bool made = _compress(&info, &trap, &options, &rgb, &out, &outSize);
  jpeg_destroy_compress(&info);
  // Nothing is copied on failure, yet out is freed either way, because jpeg_mem_dest may already
  // have allocated it.
  std::vector<std::uint8_t> bytes(out, out + (made ? outSize : 0));
  std::free(out);
  if (!made) throw std::runtime_error("libjpeg could not make the test picture");
  return bytes;
}

std::optional<VLTTestDecodedJPEG> VLTTestDecodeJPEG(std::span<const std::uint8_t> bytes, bool pixels) {
  jpeg_decompress_struct info{};
  _ErrorTrap trap{};
  VLTTestDecodedJPEG decoded;
  const bool read = _decompress(&info, &trap, bytes, pixels, &decoded);
  jpeg_destroy_decompress(&info);
  if (!read) return std::nullopt;
  return decoded;
}
