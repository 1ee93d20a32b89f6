// The scripting properties of photos and albums, each readable by name or by its code.
#pragma once

#include "IPPhoto.h"

#include <QVariant>
#include <optional>

// photo: id "ID  ", name "pnam", keywords "kwds" (list of names), imagePath "ipth",
//        thumbnailPath "itpt", originalPath "opth"
std::optional<QVariant> IPPhotoPropertyValue(const IPPhoto& photo, const QString& nameOrCode);

// album: id "ID  ", name "pnam", photos "phts" (list of photo ids in album order)
std::optional<QVariant> IPAlbumPropertyValue(const IPAlbum& album, const QString& nameOrCode);
