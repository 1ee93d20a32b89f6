/*
 * Shows photos as a grid of equal square tiles, each item carrying its photo id in a data role.
 * showPhotos rebuilds the items and restores the selection by id, reloadThumbnails redraws items
 * already shown, and selectPhotos sets the selection from outside; each finds items by a linear
 * search over the rows. _quiet is raised around selection changes made by code, so
 * photoSelectionChanged reports only changes made by the user.
 */
#include "IPThumbnailGrid.h"

#include "IPThumbnails.h"

#include <QImageReader>
#include <QPainter>

namespace {

constexpr int kPhotoIdRole = Qt::UserRole;
constexpr int kTileSide = 150;

// The thumbnail centred on a square tile, so that the grid lines up whatever the aspect ratio.
QIcon _tileIcon(const QString& thumbnailPath) {
  QImageReader reader(thumbnailPath);
  const QImage thumbnail = reader.read();
  // The tile always has the full side length and stays transparent wherever the picture does not
  // reach.
  QPixmap tile(kTileSide, kTileSide);
  tile.fill(Qt::transparent);
  QPainter painter(&tile);
  // A missing or unreadable file gives a dashed frame with text instead of a picture.
  if (thumbnail.isNull()) {
    painter.setPen(QPen(Qt::gray, 2, Qt::DashLine));
    painter.drawRect(tile.rect().adjusted(8, 8, -8, -8));
    painter.drawText(tile.rect(), Qt::AlignCenter, QObject::tr("No thumbnail"));
  } else {
    const QImage scaled = thumbnail.scaled(kTileSide, kTileSide, Qt::KeepAspectRatio,
                                           Qt::SmoothTransformation);
    // Centres the scaled image: a 300 by 200 thumbnail becomes 150 by 100 and is drawn at (0, 25).
    painter.drawImage((kTileSide - scaled.width()) / 2, (kTileSide - scaled.height()) / 2, scaled);
  }
  return QIcon(tile);
}

}  // namespace

IPThumbnailGrid::IPThumbnailGrid(QWidget* parent) : QListWidget(parent) {
  setViewMode(QListView::IconMode);
  setIconSize(QSize(kTileSide, kTileSide));
  // The cell is larger than the icon to leave room for the wrapped name below it and for the frame
  // and padding set in the style sheet.
  setGridSize(QSize(kTileSide + 30, kTileSide + 40));
  setResizeMode(QListView::Adjust);
  setMovement(QListView::Static);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setUniformItemSizes(true);
  setWordWrap(true);
  setSpacing(6);
  // A selected tile shows a frame round the picture, not only a coloured name.
  setStyleSheet(QStringLiteral(
      "QListView::item { border: 3px solid transparent; border-radius: 6px; padding: 4px; }"
      "QListView::item:selected { border-color: palette(highlight); background: transparent;"
      " color: palette(text); }"));
  connect(this, &QListWidget::itemSelectionChanged, this, [this] {
    if (!_quiet) emit photoSelectionChanged();
  });
}

void IPThumbnailGrid::_describe(QListWidgetItem* item, const IPPhoto& photo) {
  item->setText(photo.name);
  item->setData(kPhotoIdRole, photo.id);
  item->setIcon(_tileIcon(photo.thumbnailPath));
  item->setToolTip(photo.keywords.isEmpty()
                       ? photo.name
                       : tr("%1\nKeywords: %2").arg(photo.name, photo.keywords.join(", ")));
}

void IPThumbnailGrid::showPhotos(const QList<IPPhoto>& photos) {
  const QList<int> selected = selectedPhotoIds();
  // Covers both the clear and the reselection, so neither the selection lost to clear() nor its
  // restoration emits a signal. A selected photo that is not among the new ones simply stays
  // unselected.
  _quiet = true;
  clear();
  for (const IPPhoto& photo : photos) _describe(new QListWidgetItem(this), photo);
  for (int id : selected)
    if (QListWidgetItem* item = _itemFor(id)) item->setSelected(true);
  _quiet = false;
}

void IPThumbnailGrid::reloadThumbnails(const QList<IPPhoto>& photos) {
  // Photos that are not shown are skipped, so a list wider than the grid is accepted.
  for (const IPPhoto& photo : photos)
    if (QListWidgetItem* item = _itemFor(photo.id)) _describe(item, photo);
}

QListWidgetItem* IPThumbnailGrid::_itemFor(int photoId) const {
  for (int row = 0; row < count(); ++row)
    if (item(row)->data(kPhotoIdRole).toInt() == photoId) return item(row);
  return nullptr;
}

QList<int> IPThumbnailGrid::selectedPhotoIds() const {
  QList<int> ids;
  for (int row = 0; row < count(); ++row)
    if (item(row)->isSelected()) ids.append(item(row)->data(kPhotoIdRole).toInt());
  return ids;
}

void IPThumbnailGrid::selectPhotos(const QList<int>& photoIds) {
  _quiet = true;
  // Clears first so the result is exactly the given ids. Since every match is scrolled to, the
  // view ends on the last one found; ids not shown are ignored.
  clearSelection();
  for (int id : photoIds) {
    if (QListWidgetItem* item = _itemFor(id)) {
      item->setSelected(true);
      scrollToItem(item);
    }
  }
  _quiet = false;
}
