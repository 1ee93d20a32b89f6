/*
 * Fills the source list with Library, Trash, a non-selectable ALBUMS heading and one row per
 * album, storing each row's kind and album id in item data roles. _sourceOf reads those roles
 * back, so current-source lookups compare by kind and id rather than by row or title.
 * sourceChanged fires whenever the current item becomes a real row.
 */
#include "IPSourceList.h"

#include <QStyle>

namespace {
constexpr int kKindRole = Qt::UserRole;
constexpr int kAlbumIdRole = Qt::UserRole + 1;
}  // namespace

IPSourceList::IPSourceList(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setMinimumWidth(170);
  setMaximumWidth(240);
  setIconSize(QSize(18, 18));
  connect(this, &QListWidget::currentItemChanged, this, [this](QListWidgetItem* item) {
    // A null current item, as while the list is empty, sends no sourceChanged.
    if (item) emit sourceChanged(_sourceOf(item));
  });
  // Builds the fixed rows right away, so Library is current from the start, without a signal
  // because setAlbums blocks them.
  setAlbums({});
}

QListWidgetItem* IPSourceList::_addSource(const QString& title, const IPSource& source) {
  auto* item = new QListWidgetItem(title, this);
  item->setData(kKindRole, int(source.kind));
  item->setData(kAlbumIdRole, source.albumId);
  return item;
}

IPSource IPSourceList::_sourceOf(const QListWidgetItem* item) {
  return {IPSource::Kind(item->data(kKindRole).toInt()), item->data(kAlbumIdRole).toInt()};
}

void IPSourceList::setAlbums(const QList<IPAlbum>& albums) {
  const IPSource current = currentItem() ? currentSource() : IPSource{};
  // Signals stay blocked for the whole rebuild, so neither keeping the old source nor falling back
  // to row 0 emits sourceChanged.
  const QSignalBlocker blocker(this);
  clear();
  _addSource(tr("Library"), {IPSource::Kind::Library, 0})
      ->setIcon(style()->standardIcon(QStyle::SP_DirHomeIcon));
  _addSource(tr("Trash"), {IPSource::Kind::Trash, 0})
      ->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  auto* heading = new QListWidgetItem(tr("ALBUMS"), this);
  heading->setFlags(Qt::NoItemFlags);
  QFont font = heading->font();
  font.setBold(true);
  font.setPointSizeF(font.pointSizeF() * 0.85);
  heading->setFont(font);
  for (const IPAlbum& album : albums)
    _addSource(album.name, {IPSource::Kind::Album, album.id})
        ->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
  setCurrentSource(current);
  if (!currentItem()) setCurrentRow(0);
}

IPSource IPSourceList::currentSource() const {
  return currentItem() ? _sourceOf(currentItem()) : IPSource{};
}

void IPSourceList::setCurrentSource(const IPSource& source) {
  for (int row = 0; row < count(); ++row) {
    QListWidgetItem* candidate = item(row);
    // The flag check skips the heading. Its data roles are unset, so they read as kind 0 and id 0,
    // which equals the Library source.
    if ((candidate->flags() & Qt::ItemIsSelectable) && _sourceOf(candidate) == source) {
      setCurrentItem(candidate);
      return;
    }
  }
}
