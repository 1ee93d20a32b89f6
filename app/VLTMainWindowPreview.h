// The iPhoto pane of the main window: shows the library's current selection (picture, name,
// type, the three paths, a status line) and sets the command button up for what the
// selection needs: encrypt (tag 27) or decrypt (tag 28), and for how many photos.
#pragma once

#include "VLTTypes.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Ui {
class VLTMainWindowController;
}
class VLTStatusBarController;
class VLTiPhotoCommunicator;
struct VLTScriptingObject;

inline constexpr int kVLTRevealOriginalTag = 10;
inline constexpr int kVLTRevealThumbnailTag = 11;
inline constexpr int kVLTRevealImageTag = 12;

class VLTMainWindowPreview : public QObject {
  Q_OBJECT

 public:
  VLTMainWindowPreview(Ui::VLTMainWindowController& form, VLTiPhotoCommunicator& communicator,
                       VLTStatusBarController& statusBar, std::function<void(const QString&)> reveal);

  void windowDidLoad();
  // A null sender redraws everything; a poller's sender updates only a changed selection.
  void updateCurrentiPhotoPicture(QObject* sender);
  // Shows the original (10), thumbnail (11) or image (12) file of the last photo shown.
  void doRevealItemInFinder(int tag);

  // What the pane shows, for the window and for tests.
  QString shownPicturePath() const { return _shownPicturePath; }
  const std::optional<QStringList>& lastSelection() const { return _lastSelection; }
  int commandTag() const;

 private:
  void _setUIToDefault(bool showEmptyPicture);
  void _setCommand(VLTOperation tag, bool enabled);
  void _setRevealablePaths(const QString& original, const QString& image, const QString& thumbnail);
  void _setPathFieldsColour(bool originalMissing);
  void _showPicture(const QString& path);
  void _showResourcePicture(const QString& name, bool localized);
  void _showAlbum(const VLTScriptingObject& album);
  void _showSeveralPhotos(int count);
  void _showOnePhoto(const VLTScriptingObject& photo);
  void _applyCountingRule(int count, int encrypted);

  Ui::VLTMainWindowController& _form;
  VLTiPhotoCommunicator& _communicator;
  VLTStatusBarController& _statusBar;
  std::function<void(const QString&)> _reveal;
  QString _originalPhotoPath;
  QString _imagePhotoPath;
  QString _thumbnailPhotoPath;
  std::optional<QStringList> _lastSelection;  // absent: nothing shown yet, or an empty selection
  QString _shownPicturePath;
};

// "IPhotoPhoto-12": the class name and id of a selected object.
QString VLTSelectionIdentity(const VLTScriptingObject& object);
// True when both lists hold the same identities, whatever their order and repetitions.
bool VLTSelectionsAreEqual(const QStringList& left, const QStringList& right);
// The part of a library path from just after the first "iPhoto Library" on; the whole path
// when it does not contain one.
QString VLTPathInLibrary(const QString& path);
