// Uniform type identifiers of files: what a file is ("public.jpeg", "com.canon.cr2-raw-image"),
// whether one type is a kind of another, and a description to show. Told from the file's
// content first, from its name where the content alone cannot tell (a Nikon raw file is a TIFF
// by content).
#pragma once

#include <filesystem>
#include <string>

inline constexpr const char* kVLTTypeJPEG = "public.jpeg";
inline constexpr const char* kVLTTypePNG = "public.png";
inline constexpr const char* kVLTTypeTIFF = "public.tiff";
inline constexpr const char* kVLTTypeGIF = "com.compuserve.gif";
inline constexpr const char* kVLTTypeBMP = "com.microsoft.bmp";
inline constexpr const char* kVLTTypePBM = "public.pbm";
inline constexpr const char* kVLTTypePGM = "public.pgm";
inline constexpr const char* kVLTTypePPM = "public.ppm";
inline constexpr const char* kVLTTypeCanonRaw = "com.canon.cr2-raw-image";
inline constexpr const char* kVLTTypeNikonRaw = "com.nikon.raw-image";
inline constexpr const char* kVLTTypeCameraRaw = "public.camera-raw-image";
inline constexpr const char* kVLTTypeImage = "public.image";
inline constexpr const char* kVLTTypePlainText = "public.plain-text";
inline constexpr const char* kVLTTypeData = "public.data";

// The type of the file at `path`; empty when it is no regular file that can be opened for
// reading. Types
// without a well-known identifier get a dynamic one, "dyn.mime.<MIME type>".
std::string VLTTypeIdentifierOfFile(const std::filesystem::path& path) noexcept;

// True when `type` is `conformsTo` or a kind of it: every image type conforms to public.image,
// every type to public.data, a Canon raw file to public.tiff and public.camera-raw-image.
bool VLTTypeConformsTo(const std::string& type, const std::string& conformsTo) noexcept;

// A short description of the type in the user's language ("PNG image"); empty when unknown.
std::string VLTTypeCopyDescription(const std::string& type) noexcept;
