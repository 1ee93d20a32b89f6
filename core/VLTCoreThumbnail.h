// Thumbnail sealing: a photo's thumbnail file becomes a JPEG cover of the same pixel size that
// shows the hint, and carries the whole plain thumbnail file, sealed, in APP7 segments.
// Decrypting joins the segments, unseals them and puts the plain file back.
//
// Both work beside the thumbnail with two scratch files, "working" (the restored thumbnail on
// its way) and "gray.jpg" (the cover); stale ones are replaced and both are gone when a call
// returns. The thumbnail itself is replaced in one atomic rename, never rewritten in place.
// The Create functions give the new bytes without replacing anything, for callers that put
// a photo's files and thumbnails in place together.
#pragma once

#include "VLTCoreMainProcessing.h"
#include "VLTTypes.h"

#include <QString>
#include <filesystem>
#include <optional>

// 0, or 2348 when the thumbnail is missing, is not an image of positive size, is sealed
// already, or cannot be sealed or replaced; the thumbnail is then untouched.
VLTResult VLTEncryptThumbnail(const std::filesystem::path& thumbnail, const char* password,
                              const QString& hint) noexcept;

// 0, or 2348 when the thumbnail is missing. A wrong password or a thumbnail without sealed
// segments leaves it untouched and still answers 0.
VLTResult VLTDecryptThumbnail(const std::filesystem::path& thumbnail, const char* password) noexcept;

// Whether the thumbnail carries a sealed thumbnail; nothing when it cannot be read.
std::optional<bool> VLTThumbnailIsSealed(const std::filesystem::path& thumbnail) noexcept;

// The sealed thumbnail's bytes; nothing when the thumbnail is missing, no image of positive
// size, sealed already, or cannot be sealed.
std::optional<VLTData> VLTCreateSealedThumbnail(const std::filesystem::path& thumbnail, const char* password,
                                                const QString& hint) noexcept;

// The restored thumbnail's bytes; nothing when it carries no sealed thumbnail, the password
// does not open it or it cannot be read.
std::optional<VLTData> VLTCreateOpenedThumbnail(const std::filesystem::path& thumbnail, const char* password) noexcept;
