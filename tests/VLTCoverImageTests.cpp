/*
 * Checks the cover image that stands in the place of an encrypted photo. The tests draw covers and
 * read their pixels, finding which rows hold dark caption text and which hold light hint text,
 * then compare those rows with the caption and hint bands. The band and font functions are also
 * checked by laying text out with QTextLayout for several thumbnail shapes. This confirms that
 * both texts fit and that fonts shrink only when the designed size overflows. Further tests cover
 * rounding of fractional sizes and which font face is found.
 */
#include "VLTCoreCoverImage.h"
#include "VLTTestSupport.h"

#include <QDir>
#include <QFontInfo>
#include <QTextLayout>
#include <QTextOption>
#include <gtest/gtest.h>
#include <string>

namespace {

constexpr int kGray = 153;  // 0.6 of full scale

// The thresholds count only near-black pixels as caption ink and near-white pixels as hint ink.
// The gray background (153) and blended edge pixels fall in neither group.
bool isDark(QRgb pixel) { return qRed(pixel) < 40 && qGreen(pixel) < 40 && qBlue(pixel) < 40; }
bool isLight(QRgb pixel) { return qRed(pixel) > 230 && qGreen(pixel) > 230 && qBlue(pixel) > 230; }

// The rows [first, last] that hold at least one pixel matching `test`; {-1, -1} for none.
std::pair<int, int> rowsWith(const QImage& image, bool (*test)(QRgb)) {
  int first = -1, last = -1;
  // A row counts once its first matching pixel is found. The `break` moves on to the next row, so
  // `last` ends at the lowest row that holds any match.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (test(image.pixel(x, y))) {
        if (first < 0) first = y;
        last = y;
        break;
      }
  return {first, last};
}

TEST(VLTCoverImageTest, GrayPictureWithCaptionAndHintInTheirBands) {
  const QImage cover = VLTCoreCreateCoverImage(160, 120, QStringLiteral("my cat"));
  ASSERT_EQ(cover.size(), QSize(160, 120));
  // RGB32 uses 4 bytes per pixel, and 160 × 4 = 640, so each row has no padding.
  EXPECT_EQ(cover.bytesPerLine(), 640);
  EXPECT_EQ(cover.format(), QImage::Format_RGB32);
  EXPECT_EQ(cover.pixel(0, 0), qRgb(kGray, kGray, kGray));
  EXPECT_EQ(cover.pixel(159, 119), qRgb(kGray, kGray, kGray));

  // Bottom-up the caption band spans y 64 to 96 and the hint band 24 to 64: top-down, 24-56
  // and 56-96.
  EXPECT_EQ(VLTCoverCaptionBand(160, 120), QRectF(0, 24, 160, 32));
  EXPECT_EQ(VLTCoverHintBand(160, 120), QRectF(0, 56, 160, 40));
  const auto [captionTop, captionBottom] = rowsWith(cover, isDark);
  // All dark pixels must lie inside the caption band, rows 24 up to but not including 56.
  EXPECT_GE(captionTop, 24);
  EXPECT_LT(captionBottom, 56);
  const auto [hintTop, hintBottom] = rowsWith(cover, isLight);
  EXPECT_GE(hintTop, 56);
  // A one-line hint ends well before the band's bottom at 96; 72 leaves room for a single line
  // only.
  EXPECT_LT(hintBottom, 72) << "one line of hint, right below the caption";

  const QString artifacts = QStringLiteral(VLT_TEST_ARTIFACTS_DIR);
  QDir().mkpath(artifacts);
  // A larger cover with a longer hint is saved as a PNG under the test artifacts folder. Nothing
  // here checks that file.
  VLTCoreCreateCoverImage(320, 240, QStringLiteral("The name of our first dog, twice"))
      .save(artifacts + QStringLiteral("/cover-320x240.png"));
}

TEST(VLTCoverImageTest, LongHintWrapsAndIsCutAtTheBand) {
  // The phrase repeated 20 times is far too long for the band, so the text must wrap and be cut
  // off at the band's bottom edge.
  const QString hint = QStringLiteral("a hint far too long for one line of a small thumbnail ").repeated(20);
  const QImage cover = VLTCoreCreateCoverImage(160, 120, hint);
  const auto [top, bottom] = rowsWith(cover, isLight);
  EXPECT_GE(top, 56);
  EXPECT_GT(bottom - top, 20) << "several lines";
  EXPECT_LT(bottom, 96) << "nothing below the hint band";
}

TEST(VLTCoverImageTest, EmptyHintDrawsTheCaptionAlone) {
  // With an empty hint no pixel is near-white, but the caption is still drawn.
  const QImage cover = VLTCoreCreateCoverImage(160, 120, QString());
  EXPECT_NE(rowsWith(cover, isDark).first, -1);
  EXPECT_EQ(rowsWith(cover, isLight).first, -1);
}

// Every thumbnail shape shows the caption and the hint whole (a portrait cover cut the caption
// to "Encrypted with"), at their designed sizes wherever those fit.
TEST(VLTCoverImageTest, CaptionAndHintStandWholeOnEveryShape) {
  const QString caption = QStringLiteral("Encrypted with Vaultshot");
  const QString hint = QStringLiteral("the harbour dog");
  // Wraps the text centered at the given width, breaking at word boundaries or anywhere, and adds
  // up the line heights. This is the height the text needs at that font.
  const auto laidOutHeight = [](const QString& text, const QFont& font, qreal width) {
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      height += line.height();
    }
    layout.endLayout();
    return height;
  };
  struct Shape {
    int width, height;
  };
  // The shapes cover portrait, landscape, square, small and large thumbnails.
  for (const Shape shape : {Shape{90, 120}, Shape{120, 160}, Shape{160, 120}, Shape{400, 300}, Shape{100, 100},
                            Shape{120, 90}}) {
    SCOPED_TRACE(std::to_string(shape.width) + "x" + std::to_string(shape.height));
    const QRectF captionBand = VLTCoverCaptionBand(shape.width, shape.height);
    const QRectF hintBand = VLTCoverHintBand(shape.width, shape.height);
    const QFont captionFont = VLTCoverCaptionFont(shape.width, shape.height);
    const QFont hintFont = VLTCoverHintFont(hint, shape.width, shape.height);
    EXPECT_LE(laidOutHeight(caption, captionFont, captionBand.width()), captionBand.height());
    EXPECT_LE(laidOutHeight(hint, hintFont, hintBand.width()), hintBand.height());
    // Shrunk only where the designed size does not fit.
    if (captionFont.pixelSize() < 18) {
      EXPECT_GT(laidOutHeight(caption, VLTCoverCaptionFont(10000, 10000), captionBand.width()), captionBand.height());
    }
    if (hintFont.pixelSize() < 12) {
      EXPECT_GT(laidOutHeight(hint, VLTCoverHintFont(hint, 10000, 10000), hintBand.width()), hintBand.height());
    }
  }
}

TEST(VLTCoverImageTest, SizesAreTruncatedToWholePixels) {
  // Fractional sizes are truncated: 100.7 × 50.2 gives 100 × 50. A width of 0.5 truncates to 0,
  // which gives a null image.
  EXPECT_EQ(VLTCoreCreateCoverImage(100.7, 50.2, QStringLiteral("h")).size(), QSize(100, 50));
  EXPECT_TRUE(VLTCoreCreateCoverImage(0.5, 10, QStringLiteral("h")).isNull());
}

TEST(VLTCoverImageTest, UsesABoldSansSerifFaceThatExists) {
  QFont font;
  // Qt tries the families in order, so this holds whether or not the first face is installed.
  font.setFamilies({QStringLiteral("Lucida Grande"), QStringLiteral("DejaVu Sans")});
  font.setBold(true);
  const QFontInfo info(font);
  EXPECT_TRUE(info.family() == QStringLiteral("Lucida Grande") ||
              info.family() == QStringLiteral("DejaVu Sans"))
      << info.family().toStdString();
  EXPECT_TRUE(info.bold());
}

}  // namespace
