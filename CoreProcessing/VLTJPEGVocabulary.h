// The words of the JPEG format the codec and its helpers share: the markers they look at, and
// the comment that tags a preview's stand-in so that restoring finds it wherever an editor
// has moved it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint16_t kVLTJPEGMarkerSOF0 = 0xFFC0;
inline constexpr std::uint16_t kVLTJPEGMarkerDHT = 0xFFC4;
inline constexpr std::uint16_t kVLTJPEGMarkerSOI = 0xFFD8;
inline constexpr std::uint16_t kVLTJPEGMarkerEOI = 0xFFD9;
inline constexpr std::uint16_t kVLTJPEGMarkerSOS = 0xFFDA;
inline constexpr std::uint16_t kVLTJPEGMarkerDQT = 0xFFDB;
inline constexpr std::uint16_t kVLTJPEGMarkerAPP1 = 0xFFE1;
inline constexpr std::uint16_t kVLTJPEGMarkerCOM = 0xFFFE;

// Start-of-frame markers: C0 to CF, but for DHT (C4), JPG (C8) and DAC (CC).
constexpr bool VLTJPEGIsFrameMarker(std::uint16_t marker) noexcept {
  return marker >= 0xFFC0 && marker <= 0xFFCF && marker != 0xFFC4 && marker != 0xFFC8 && marker != 0xFFCC;
}

// Markers that stand alone inside entropy-coded data: the restart markers RST0 to RST7.
constexpr bool VLTJPEGIsRestartMarker(std::uint16_t marker) noexcept {
  return marker >= 0xFFD0 && marker <= 0xFFD7;
}

// A preview's stand-in begins with FF D8, then a comment segment whose body begins with this
// tag, the preview's index (2 bytes), the stand-in's length (4 bytes) and the checksum of the
// payload sealed with it (4 bytes), all big-endian. The checksum ties the stand-ins to their
// payload: look-alike bytes a clear file carried before sealing are never taken for them.
inline constexpr std::array<std::uint8_t, 4> kVLTJPEGStandInTag = {'V', 'L', 'T', 'P'};
inline constexpr std::size_t kVLTJPEGStandInTagOffset = 6;  // SOI, COM marker, COM length
inline constexpr std::size_t kVLTJPEGStandInHeaderLength = kVLTJPEGStandInTagOffset + 4 + 2 + 4 + 4;
// The shortest stand-in: the header above and an end of image.
inline constexpr std::size_t kVLTJPEGStandInMinimumLength = kVLTJPEGStandInHeaderLength + 2;
