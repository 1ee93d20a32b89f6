// The window: albums on the left, the thumbnail grid in the middle, keywords on the right.
// What is selected here is the scripting selection, and a selection made over the bus shows here.
#pragma once

#include "IPSourceList.h"

#include <QMainWindow>

class IPKeywordsPanel;
class IPLibrary;
class IPSelection;
class IPThumbnailGrid;
class QDockWidget;

class IPMainWindow : public QMainWindow {
  Q_OBJECT
 public:
  IPMainWindow(IPLibrary& library, IPSelection& selection, QWidget* parent = nullptr);

 private:
  void _buildMenus();
  void _refresh();
  void _showSource();
  QList<IPPhoto> _photosOf(const IPSource& source) const;
  QList<IPPhoto> _selectedPhotos() const;
  void _selectionFromView();
  void _applySelectionToView();
  void _updateKeywordsAndStatus();
  void _report(bool done);

  void _import();
  void _newAlbumFromSelection();
  void _rotateSelected();
  void _moveSelectedToTrash(bool inTrash);
  void _assignKeyword(const QString& name, bool assign);

  IPLibrary& _library;
  IPSelection& _selection;
  IPSourceList* _sources;
  IPThumbnailGrid* _grid;
  IPKeywordsPanel* _keywords;
  QDockWidget* _keywordsDock;
  bool _applyingSelection = false;
};
