// Thumbnails: a small JPEG per photo under Data/, face thumbnails "<name>_face<i>.jpg" beside it.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

inline constexpr int kIPThumbnailSide = 320;
inline constexpr int kIPFaceThumbnailSide = 96;

// Writes the picture scaled to fit the thumbnail side; the file is replaced whole or not at all.
bool IPWriteThumbnail(const QImage& image, const QString& path, QString* error);

// Writes one face thumbnail per rectangle of `image`, numbered from 0, beside the thumbnail.
bool IPWriteFaceThumbnails(const QImage& image, const QList<QRect>& faces,
                           const QString& thumbnailPath, QString* error);

QString IPFaceThumbnailPath(const QString& thumbnailPath, int index);

// Saves through a temporary file that replaces `path` only once it is complete.
bool IPSaveImage(const QImage& image, const QString& path, const char* format, QString* error);
