// The thumbnail grid in the middle of the window: one tile per photo of the current source.
#pragma once

#include "IPPhoto.h"

#include <QListWidget>

class IPThumbnailGrid : public QListWidget {
  Q_OBJECT
 public:
  explicit IPThumbnailGrid(QWidget* parent = nullptr);

  // Shows the photos, keeping the selected ones that are still shown; emits no selection signal.
  void showPhotos(const QList<IPPhoto>& photos);
  // Reads the thumbnail files of these photos again.
  void reloadThumbnails(const QList<IPPhoto>& photos);

  QList<int> selectedPhotoIds() const;  // in grid order
  // Selects exactly these photos, without emitting photoSelectionChanged.
  void selectPhotos(const QList<int>& photoIds);

 signals:
  void photoSelectionChanged();

 private:
  void _describe(QListWidgetItem* item, const IPPhoto& photo);
  QListWidgetItem* _itemFor(int photoId) const;
  bool _quiet = false;
};
