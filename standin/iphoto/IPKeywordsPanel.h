// The keywords panel: the keywords defined in the library, each checked when every selected
// photo carries it (partly checked when some do); a click assigns or removes it.
#pragma once

#include "IPPhoto.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class IPKeywordsPanel : public QWidget {
  Q_OBJECT
 public:
  explicit IPKeywordsPanel(QWidget* parent = nullptr);

  void showKeywords(const QStringList& keywords, const QList<IPPhoto>& selectedPhotos);

 signals:
  void defineRequested(const QString& name);
  void assignRequested(const QString& name, bool assign);

 private:
  void _onItemChanged(QListWidgetItem* item);

  QListWidget* _list;
  QLineEdit* _newKeyword;
  QLabel* _hint;
  bool _filling = false;
};
