/*
 * Builds the main window around a source list, a thumbnail grid and a dockable keywords panel, and
 * keeps them in step with the library and the shared selection. Library signals trigger _refresh,
 * which refills the sources, shows the current source's photos and applies the selection again.
 * Clicks in the grid or on a source write the selection through _selectionFromView, and outside
 * changes to it come back through _applySelectionToView. The _applyingSelection flag stops these
 * two paths from feeding each other. Menu and panel actions call the library and show its
 * lastError when a change fails.
 */
#include "IPMainWindow.h"

#include "IPKeywordsPanel.h"
#include "IPLibrary.h"
#include "IPSelection.h"
#include "IPThumbnailGrid.h"

#include <QApplication>
#include <QDockWidget>
#include <QFileDialog>
#include <QInputDialog>
#include <QKeySequence>
#include <QMenuBar>
#include <QMessageBox>
#include <QSplitter>
#include <QStatusBar>

IPMainWindow::IPMainWindow(IPLibrary& library, IPSelection& selection, QWidget* parent)
    : QMainWindow(parent),
      _library(library),
      _selection(selection),
      _sources(new IPSourceList),
      _grid(new IPThumbnailGrid),
      _keywords(new IPKeywordsPanel),
      _keywordsDock(new QDockWidget(tr("Keywords"))) {
  setWindowTitle(tr("iPhoto - %1").arg(library.folder().absolutePath()));
  auto* splitter = new QSplitter;
  splitter->addWidget(_sources);
  splitter->addWidget(_grid);
  // Index 1 is the grid, so it takes any extra width.
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);
  _keywordsDock->setObjectName(QStringLiteral("keywords"));
  _keywordsDock->setWidget(_keywords);
  addDockWidget(Qt::RightDockWidgetArea, _keywordsDock);
  _buildMenus();
  resize(1100, 700);

  // Order matters: the old photo selection is dropped before the new source is shown, so the
  // selection written next is the album shown or nothing.
  connect(_sources, &IPSourceList::sourceChanged, this, [this] {
    _grid->selectPhotos({});  // a click on a source starts with no photo selected
    _showSource();
    _selectionFromView();
  });
  connect(_grid, &IPThumbnailGrid::photoSelectionChanged, this, &IPMainWindow::_selectionFromView);
  connect(&_selection, &IPSelection::changed, this, &IPMainWindow::_applySelectionToView);
  connect(&_library, &IPLibrary::contentChanged, this, &IPMainWindow::_refresh);
  // Ids no longer in the catalogue are skipped; only the thumbnails of the listed photos are read
  // again.
  connect(&_library, &IPLibrary::photosReloaded, this, [this](const QList<int>& ids) {
    QList<IPPhoto> photos;
    for (int id : ids)
      if (const std::optional<IPPhoto> photo = _library.catalogue().photo(id)) photos.append(*photo);
    _grid->reloadThumbnails(photos);
  });
  connect(_keywords, &IPKeywordsPanel::defineRequested, this,
          [this](const QString& name) { _report(_library.defineKeyword(name)); });
  // Queued: the change rebuilds the panel, which must not happen inside its own item signal.
  connect(_keywords, &IPKeywordsPanel::assignRequested, this, &IPMainWindow::_assignKeyword,
          Qt::QueuedConnection);
  _refresh();
  _applySelectionToView();
}

void IPMainWindow::_buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Import to Library..."), QKeySequence(tr("Ctrl+Shift+I")), this,
                  &IPMainWindow::_import);
  file->addAction(tr("New &Album from Selection..."), QKeySequence(tr("Ctrl+Shift+N")), this,
                  &IPMainWindow::_newAlbumFromSelection);
  file->addSeparator();
  file->addAction(tr("&Quit"), QKeySequence::Quit, qApp, &QApplication::quit);

  QMenu* edit = menuBar()->addMenu(tr("&Photos"));
  edit->addAction(tr("&Rotate Clockwise"), QKeySequence(tr("Ctrl+R")), this,
                  &IPMainWindow::_rotateSelected);
  QMenu* addToAlbum = edit->addMenu(tr("Add to &Album"));
  // Rebuilt each time the menu opens so it lists the albums as they are now; each action captures
  // its album id by value.
  connect(addToAlbum, &QMenu::aboutToShow, this, [this, addToAlbum] {
    addToAlbum->clear();
    for (const IPAlbum& album : _library.catalogue().albums())
      addToAlbum->addAction(album.name, this, [this, id = album.id] {
        const QList<int> ids = _grid->selectedPhotoIds();
        if (!ids.isEmpty()) _report(_library.addToAlbum(id, ids));
      });
    // A disabled placeholder keeps the submenu from opening empty.
    if (addToAlbum->isEmpty()) addToAlbum->addAction(tr("No albums"))->setEnabled(false);
  });
  edit->addAction(tr("Move to &Trash"), QKeySequence::Delete, this,
                  [this] { _moveSelectedToTrash(true); });
  edit->addAction(tr("&Put Back from Trash"), QKeySequence(tr("Ctrl+Shift+B")), this,
                  [this] { _moveSelectedToTrash(false); });

  QMenu* window = menuBar()->addMenu(tr("&Window"));
  // The dock's own toggle action, so its check mark follows the dock's visibility.
  QAction* showKeywords = _keywordsDock->toggleViewAction();
  showKeywords->setText(tr("Show &Keywords"));
  showKeywords->setShortcut(QKeySequence(tr("Ctrl+K")));
  window->addAction(showKeywords);
}

QList<IPPhoto> IPMainWindow::_photosOf(const IPSource& source) const {
  const IPCatalogue& catalogue = _library.catalogue();
  QList<IPPhoto> photos;
  // Albums keep their own order and skip ids without a photo; any other source filters all photos
  // by inTrash, so Library shows only photos outside the trash.
  if (source.kind == IPSource::Kind::Album) {
    if (const std::optional<IPAlbum> album = catalogue.album(source.albumId))
      for (int id : album->photoIds)
        if (const std::optional<IPPhoto> photo = catalogue.photo(id)) photos.append(*photo);
    return photos;
  }
  const bool trash = source.kind == IPSource::Kind::Trash;
  for (const IPPhoto& photo : catalogue.photos())
    if (photo.inTrash == trash) photos.append(photo);
  return photos;
}

QList<IPPhoto> IPMainWindow::_selectedPhotos() const {
  QList<IPPhoto> photos;
  for (int id : _grid->selectedPhotoIds())
    if (const std::optional<IPPhoto> photo = _library.catalogue().photo(id)) photos.append(*photo);
  return photos;
}

void IPMainWindow::_refresh() {
  // Refilling the sources may report a source change; the flag makes _selectionFromView return
  // early, so that passing state is not written to the shared selection.
  _applyingSelection = true;
  _sources->setAlbums(_library.catalogue().albums());
  _applyingSelection = false;
  _showSource();
  _applySelectionToView();
}

void IPMainWindow::_showSource() {
  _grid->showPhotos(_photosOf(_sources->currentSource()));
  _updateKeywordsAndStatus();
}

void IPMainWindow::_updateKeywordsAndStatus() {
  _keywords->showKeywords(_library.catalogue().keywords(), _selectedPhotos());
  // %n picks the plural form for the grid's count.
  statusBar()->showMessage(tr("%n photo(s)", nullptr, _grid->count()));
}

// The selection follows the window: selected photos, else the album shown, else nothing.
void IPMainWindow::_selectionFromView() {
  if (_applyingSelection) return;
  IPObjectSpecifierList objects;
  for (int id : _grid->selectedPhotoIds()) objects.append({kIPPhotoClass, id});
  const IPSource source = _sources->currentSource();
  // Example: with album 5 shown and nothing selected, the result is one album specifier with id 5;
  // any selected photo wins over the album.
  if (objects.isEmpty() && source.kind == IPSource::Kind::Album)
    objects.append({kIPAlbumClass, source.albumId});
  // The flag makes the changed signal's handler return early, so the selection just written is not
  // applied back to the view.
  _applyingSelection = true;
  _selection.set(objects);
  _applyingSelection = false;
  _updateKeywordsAndStatus();
}

// A selection made elsewhere (the bus, a stored one) is shown: the album, or the photos in a
// source that holds the first of them.
void IPMainWindow::_applySelectionToView() {
  if (_applyingSelection) return;
  _applyingSelection = true;
  const IPObjectSpecifierList objects = _selection.objects();
  // If the first specifier is an album, the rest of the list is ignored.
  if (!objects.isEmpty() && objects.first().isAlbum()) {
    _sources->setCurrentSource({IPSource::Kind::Album, objects.first().id});
    _showSource();
    _grid->selectPhotos({});
  } else {
    QList<int> ids;
    for (const IPObjectSpecifier& object : objects)
      if (object.isPhoto()) ids.append(object.id);
    if (!ids.isEmpty()) {
      const QList<IPPhoto> shown = _photosOf(_sources->currentSource());
      const bool firstShown = std::any_of(shown.begin(), shown.end(),
                                          [&](const IPPhoto& photo) { return photo.id == ids.first(); });
      // Example: album 2 is shown and the selection is photos 7 and 9; if 7 is not in album 2, the
      // view moves to Trash when 7 is trashed and to Library otherwise, and an unknown 7 also
      // leads to Library.
      if (!firstShown) {
        const std::optional<IPPhoto> first = _library.catalogue().photo(ids.first());
        const bool inTrash = first && first->inTrash;
        _sources->setCurrentSource({inTrash ? IPSource::Kind::Trash : IPSource::Kind::Library, 0});
        _showSource();
      }
    }
    // With no photo specifiers, ids is empty and the grid selection is cleared.
    _grid->selectPhotos(ids);
  }
  _applyingSelection = false;
  _updateKeywordsAndStatus();
}

void IPMainWindow::_report(bool done) {
  if (!done) QMessageBox::warning(this, tr("iPhoto"), _library.lastError());
}

void IPMainWindow::_import() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, tr("Import to Library"), QString(),
      tr("Pictures (*.jpg *.jpeg *.png *.tif *.tiff *.gif *.bmp);;All files (*)"));
  if (files.isEmpty()) return;
  QStringList errors;
  // A successful import emits contentChanged, which refreshes the window, so the returned ids are
  // not needed here.
  _library.importFiles(files, &errors);
  if (!errors.isEmpty())
    QMessageBox::warning(this, tr("Import"),
                         tr("Some files were not imported:\n%1").arg(errors.join('\n')));
}

void IPMainWindow::_newAlbumFromSelection() {
  bool accepted = false;
  const QString name = QInputDialog::getText(this, tr("New Album"), tr("Album name:"),
                                             QLineEdit::Normal, tr("Untitled Album"), &accepted)
                           .trimmed();
  if (!accepted || name.isEmpty()) return;
  const int id = _library.createAlbum(name, _grid->selectedPhotoIds());
  _report(id != 0);
  // createAlbum's contentChanged has already refilled the source list, so the new album can be
  // made current.
  if (id != 0) _sources->setCurrentSource({IPSource::Kind::Album, id});
}

void IPMainWindow::_rotateSelected() {
  for (int id : _grid->selectedPhotoIds())
    if (!_library.rotatePhoto(id)) return _report(false);
}

void IPMainWindow::_moveSelectedToTrash(bool inTrash) {
  const QList<int> ids = _grid->selectedPhotoIds();
  if (ids.isEmpty()) return;
  // Let go of the photos first: a selection that follows them would pull the view along.
  _grid->clearSelection();
  _report(_library.moveToTrash(ids, inTrash));
}

void IPMainWindow::_assignKeyword(const QString& name, bool assign) {
  // Read when the queued call runs, which is after the item signal has returned.
  const QList<int> ids = _grid->selectedPhotoIds();
  if (ids.isEmpty()) return;
  _report(assign ? _library.assignKeyword(ids, name) : _library.removeKeyword(ids, name));
}
