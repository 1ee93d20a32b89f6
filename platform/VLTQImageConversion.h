// Between Qt's images and the plain pixel buffers of the image stand-ins, for the layers that
// draw with Qt (platform/ and core/).
#pragma once

#include "VLTImageTypes.h"

#include <QImage>
#include <optional>

// Tightly packed 8-bit gray (gray or gray-palette images without alpha), RGB or RGBA
// (straight alpha) pixels of a decoded image. Rows are copied one by one, so the padding
// at the end of Qt's scan lines never reaches the caller.
std::optional<VLTImage> VLTImageCreateFromQImage(const QImage& image);

// A Qt image holding a copy of the pixels (Grayscale8, RGB888 or RGBA8888); a null image when
// the geometry does not match the pixel bytes.
QImage VLTQImageCreateFromImage(const VLTImage& image);
