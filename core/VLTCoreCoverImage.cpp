#include "VLTCoreCoverImage.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

namespace {

const QColor kBackground = QColor::fromRgbF(0.6f, 0.6f, 0.6f, 1.0f);
constexpr int kCaptionSize = 18;
constexpr int kSmallestTextSize = 7;
constexpr int kHintSize = 12;

QFont _VLTCoverFont(int pixelSize) {
  QFont font;
  // The face the cover was designed with first; the nearest bold sans-serif where it is missing.
  font.setFamilies({QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setBold(true);
  font.setPixelSize(pixelSize);
  return font;
}

// Lays the text out from the band's top, wrapped at its width and centred; a line that does
// not fit in the band entirely is not drawn, nor any after it.
void _VLTDrawTextInBand(QPainter& painter, const QString& text, const QFont& font,
                        const QColor& colour, const QRectF& band) {
  if (text.isEmpty()) return;
  QTextLayout layout(text, font, painter.device());
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  int fitting = 0;
  qreal y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(band.width());
    if (y + line.height() > band.height()) break;
    line.setPosition(QPointF(0, y));
    y += line.height();
    ++fitting;
  }
  layout.endLayout();
  painter.setPen(colour);
  for (int i = 0; i < fitting; ++i) layout.lineAt(i).draw(&painter, band.topLeft());
}

QString _VLTCaption() { return QCoreApplication::translate("VLTCoverImage", "Encrypted with Vaultshot"); }

// Whether `text` in `font`, wrapped as the cover wraps it, stands whole in `band`.
bool _VLTFitsInBand(const QString& text, const QFont& font, const QRectF& band) {
  QTextLayout layout(text, font);
  QTextOption option(Qt::AlignHCenter);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal height = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(band.width());
    height += line.height();
  }
  layout.endLayout();
  return height <= band.height();
}

// The largest size up to `designed` at which `text` stands whole in `band`; the smallest size
// where none does (what does not fit is then cut, as before).
QFont _VLTLargestFittingFont(const QString& text, const QRectF& band, int designed) {
  for (int size = designed; size > kSmallestTextSize; --size) {
    QFont font = _VLTCoverFont(size);
    if (_VLTFitsInBand(text, font, band)) return font;
  }
  return _VLTCoverFont(kSmallestTextSize);
}

}  // namespace

// The caption's band is 32 pixels high: on a narrow (portrait) cover the caption at its designed
// size wraps and its second line falls outside, so the size shrinks until the caption is whole.
QFont VLTCoverCaptionFont(int width, int height) {
  return _VLTLargestFittingFont(_VLTCaption(), VLTCoverCaptionBand(width, height), kCaptionSize);
}

QFont VLTCoverHintFont(const QString& hint, int width, int height) {
  return _VLTLargestFittingFont(hint, VLTCoverHintBand(width, height), kHintSize);
}

QRectF VLTCoverCaptionBand(int width, int height) {
  // Designed bottom-up: the band sits at 2/3 of the height minus 16, 32 high.
  const qreal bottomUpY = 2.0 * height / 3.0 - 16.0;
  return QRectF(0, height - (bottomUpY + 32.0), width, 32.0);
}

QRectF VLTCoverHintBand(int width, int height) {
  const qreal bottomUpY = height / 3.0 - 16.0;
  const qreal bandHeight = height / 3.0;
  return QRectF(0, height - (bottomUpY + bandHeight), width, bandHeight);
}

QImage VLTCoreCreateCoverImage(double width, double height, const QString& hint) {
  const int pixelWidth = width > 0 ? static_cast<int>(width) : 0;
  const int pixelHeight = height > 0 ? static_cast<int>(height) : 0;
  QImage cover(pixelWidth, pixelHeight, QImage::Format_RGB32);
  if (cover.isNull()) return cover;
  cover.fill(kBackground);
  QPainter painter(&cover);
  painter.setRenderHint(QPainter::TextAntialiasing);
  _VLTDrawTextInBand(painter, _VLTCaption(), VLTCoverCaptionFont(pixelWidth, pixelHeight), Qt::black,
                     VLTCoverCaptionBand(pixelWidth, pixelHeight));
  _VLTDrawTextInBand(painter, hint, VLTCoverHintFont(hint, pixelWidth, pixelHeight), Qt::white,
                     VLTCoverHintBand(pixelWidth, pixelHeight));
  painter.end();
  return cover;
}
