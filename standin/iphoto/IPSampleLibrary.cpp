/*
 * Builds a demonstration library. It draws five pictures in memory, saves them to a temporary
 * folder as JPEG, PNG and TIFF files, imports them into a new library, and then applies a fixed
 * list of changes. Each step stops at the first failure and reports it through error.
 */
#include "IPSampleLibrary.h"

#include "IPLibrary.h"

#include <QDir>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QTemporaryDir>

namespace {

constexpr QSize kPictureSize(640, 480);
// The same rectangles are drawn as faces in the portrait and later passed as its face thumbnails,
// so the two line up.
const QRect kFaces[] = {QRect(110, 120, 160, 160), QRect(370, 120, 160, 160)};

QImage _canvas(const QColor& top, const QColor& bottom) {
  QImage image(kPictureSize, QImage::Format_RGB32);
  QPainter painter(&image);
  // A vertical gradient running from the top (y 0) to the bottom (y 480).
  QLinearGradient sky(0, 0, 0, kPictureSize.height());
  sky.setColorAt(0, top);
  sky.setColorAt(1, bottom);
  painter.fillRect(image.rect(), sky);
  return image;
}

QImage _sunset() {
  QImage image = _canvas(QColor(255, 140, 60), QColor(120, 40, 90));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setBrush(QColor(255, 220, 90));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPoint(320, 300), 90, 90);
  painter.fillRect(0, 330, 640, 150, QColor(40, 30, 70));
  return image;
}

QImage _harbour() {
  QImage image = _canvas(QColor(120, 190, 255), QColor(20, 80, 160));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (int boat = 0; boat < 3; ++boat) {
    // Boats stand at x 90, 270 and 450, each a sail over a hull.
    const int x = 90 + boat * 180;
    painter.setBrush(QColor(250, 250, 250));
    painter.drawPolygon(QPolygon({QPoint(x, 300), QPoint(x + 50, 180), QPoint(x + 50, 300)}));
    painter.setBrush(QColor(160, 60, 40));
    painter.drawRect(x - 10, 300, 90, 25);
  }
  return image;
}

QImage _meadow() {
  QImage image = _canvas(QColor(170, 220, 255), QColor(60, 150, 60));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(70, 160, 70));
  painter.drawEllipse(QRect(-100, 260, 840, 400));
  for (int flower = 0; flower < 24; ++flower) {
    painter.setBrush(flower % 2 ? QColor(255, 240, 80) : QColor(240, 90, 120));
    // Flower 3 sits at x 105 and y 360 + 111 % 90 = 381, which spreads the heights over 360 to
    // 449.
    painter.drawEllipse(QPoint(30 + flower * 25, 360 + (flower * 37) % 90), 7, 7);
  }
  return image;
}

QImage _portrait() {
  QImage image = _canvas(QColor(230, 220, 200), QColor(170, 150, 130));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const QRect& face : kFaces) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(240, 200, 160));
    painter.drawEllipse(face.adjusted(10, 10, -10, -10));
    painter.setBrush(QColor(50, 50, 60));
    painter.drawEllipse(face.center() + QPoint(-30, -20), 10, 12);
    painter.drawEllipse(face.center() + QPoint(30, -20), 10, 12);
    painter.setPen(QPen(QColor(150, 60, 60), 6));
    painter.setBrush(Qt::NoBrush);
    // Angles are in sixteenths of a degree: starting at 200 degrees and running over 140 draws a
    // mouth below the face's centre.
    painter.drawArc(face.adjusted(45, 50, -45, -30), 200 * 16, 140 * 16);
  }
  return image;
}

QImage _receipt() {
  QImage image = _canvas(QColor(250, 250, 245), QColor(225, 225, 215));
  QPainter painter(&image);
  painter.setPen(QPen(QColor(120, 120, 120), 4));
  for (int line = 0; line < 9; ++line)
    painter.drawLine(140, 80 + line * 40, line % 3 ? 500 : 380, 80 + line * 40);
  return image;
}

}  // namespace

bool IPCreateSampleLibrary(const QString& path, QString* error) {
  std::unique_ptr<IPLibrary> library = IPLibrary::createNew(path, error);
  if (!library) return false;
  // QTemporaryDir removes the folder and the drawn pictures when this function returns.
  QTemporaryDir pictures;
  if (!pictures.isValid()) {
    *error = QStringLiteral("cannot make a temporary folder: %1").arg(pictures.errorString());
    return false;
  }
  const struct {
    const char* fileName;
    QImage image;
    const char* format;
  } samples[] = {{"Sunset.jpg", _sunset(), "JPEG"},
                 {"Harbour.png", _harbour(), "PNG"},
                 {"Meadow.tif", _meadow(), "TIFF"},
                 {"Portrait.jpg", _portrait(), "JPEG"},
                 {"Receipt.jpg", _receipt(), "JPEG"}};
  QStringList files;
  for (const auto& sample : samples) {
    const QString file = QDir(pictures.path()).filePath(QLatin1String(sample.fileName));
    if (!sample.image.save(file, sample.format, 90)) {
      *error = QStringLiteral("cannot write the sample picture %1").arg(file);
      return false;
    }
    files.append(file);
  }
  QStringList importErrors;
  const QList<int> ids = library->importFiles(files, &importErrors);
  // A single failed import aborts, since the steps below pick photos by position.
  if (ids.size() != files.size()) {
    *error = importErrors.join(QLatin1Char('\n'));
    return false;
  }
  // Positions follow the samples above: 0 is Sunset, 1 Harbour, 3 Portrait and 4 Receipt; Meadow
  // stays unedited.
  const int sunset = ids[0], harbour = ids[1], portrait = ids[3], receipt = ids[4];
  // Evaluation stops at the first false step. The receipt goes to the trash before the album is
  // made, and the keywords are defined before they are assigned.
  const bool made =
      library->rotatePhoto(sunset) &&
      library->writeFaceThumbnails(portrait, {kFaces[0], kFaces[1]}) &&
      library->moveToTrash({receipt}, true) &&
      library->createAlbum(QStringLiteral("Holidays"), {sunset, harbour, portrait}) != 0 &&
      library->defineKeyword(QStringLiteral("Vaultshot")) &&
      library->defineKeyword(QStringLiteral("Family")) &&
      library->defineKeyword(QStringLiteral("Travel")) &&
      library->assignKeyword({sunset, harbour}, QStringLiteral("Travel")) &&
      library->assignKeyword({portrait}, QStringLiteral("Family"));
  if (!made) *error = library->lastError();
  return made;
}
