// The list on the left of the window: Library, Trash, then the user's albums.
#pragma once

#include "IPPhoto.h"

#include <QListWidget>

struct IPSource {
  enum class Kind { Library, Trash, Album };
  Kind kind = Kind::Library;
  int albumId = 0;
  friend bool operator==(const IPSource&, const IPSource&) = default;
};

class IPSourceList : public QListWidget {
  Q_OBJECT
 public:
  explicit IPSourceList(QWidget* parent = nullptr);

  void setAlbums(const QList<IPAlbum>& albums);  // keeps the current source when it still exists
  IPSource currentSource() const;
  void setCurrentSource(const IPSource& source);

 signals:
  void sourceChanged(const IPSource& source);

 private:
  QListWidgetItem* _addSource(const QString& title, const IPSource& source);
  static IPSource _sourceOf(const QListWidgetItem* item);
};
