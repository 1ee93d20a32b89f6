// The cover shown in place of an encrypted photo's thumbnail: a mid-gray picture of the
// thumbnail's size with the caption "Encrypted with Vaultshot" and, below it, the hint.
#pragma once

#include <QFont>
#include <QImage>
#include <QRectF>
#include <QString>

// Draws the cover; width and height are truncated to whole pixels. The image is 32 bits per
// pixel without alpha (a filler byte, then red, green, blue).
QImage VLTCoreCreateCoverImage(double width, double height, const QString& hint);

// The caption's font on a cover of this size: the designed bold 18 pixels, smaller where the
// caption would not stand whole in its band.
QFont VLTCoverCaptionFont(int width, int height);
// The hint's font likewise: the designed bold 12 pixels, smaller on small covers.
QFont VLTCoverHintFont(const QString& hint, int width, int height);

// The bands the caption and the hint are laid out in, in image coordinates (origin at the top
// left): the caption's 32 pixels centred a third of the way down, the hint's third right below.
QRectF VLTCoverCaptionBand(int width, int height);
QRectF VLTCoverHintBand(int width, int height);
