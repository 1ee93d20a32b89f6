/*
 * Fills the iPhoto pane from the library application's current selection, read through the
 * communicator. updateCurrentiPhotoPicture is the entry point: it handles a library that is not
 * running and an empty selection, skips a poll whose selection is unchanged, and then draws an
 * album, several photos or one photo. Each branch sets the command button's tag, title and enabled
 * state, and stores the three paths the Reveal buttons open. Bundled pictures fill the preview
 * when there is no photo to show.
 */
#include "VLTMainWindowPreview.h"

#include "VLTLog.h"
#include "VLTMainBundle.h"
#include "VLTScriptingBridge.h"
#include "VLTStatusBarController.h"
#include "VLTUniformType.h"
#include "VLTiPhotoCommunicator.h"
#include "ui_VLTMainWindowController.h"

#include <QApplication>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStyle>
#include <filesystem>

namespace {

const QString kVLTLibraryFolderName = QStringLiteral("iPhoto Library");
const QString kVLTUnknownField = QStringLiteral("--");
constexpr int kVLTPictureSide = 256;

// For a first preferred language "fr-CA", tries "pictures/fr-CA/<name>", then
// "pictures/fr/<name>", then "pictures/en/<name>", each with type jpg. It returns the first path
// found, or an empty string when none exists.
QString _VLTLocalizedPicturePath(const QString& name) {
  // The first preferred language, then its base language, then English.
  QStringList languages;
  if (const QStringList preferred = QLocale().uiLanguages(); !preferred.isEmpty()) {
    // section keeps the text before the first hyphen. A language without a hyphen is simply tried
    // twice.
    languages << preferred.first() << preferred.first().section(QLatin1Char('-'), 0, 0);
  }
  languages << QStringLiteral("en");
  for (const QString& language : languages)
    if (const QString path = VLTPathForResource(QStringLiteral("pictures/%1/%2").arg(language, name),
                                                QStringLiteral("jpg"));
        !path.isEmpty())
      return path;
  return {};
}

// Only "no such file" counts as missing; a file that cannot be looked at for another reason
// (permissions) is taken as present, and the workflow reports what is wrong with it.
bool _VLTFileIsMissing(const QString& path) {
  // The error_code overload does not throw. Failures other than a missing file give a type other
  // than not_found.
  std::error_code error;
  const auto status = std::filesystem::status(path.toStdString(), error);
  return status.type() == std::filesystem::file_type::not_found;
}

QString _VLTTypeDescriptionOfFile(const QString& path) {
  // When no type identifier or description is found, the suffix is shown instead, for example
  // "jpg".
  const std::string type = VLTTypeIdentifierOfFile(path.toStdString());
  const std::string description = type.empty() ? std::string() : VLTTypeCopyDescription(type);
  if (!description.empty()) return QString::fromStdString(description);
  return QFileInfo(path).suffix();
}

}  // namespace

QString VLTSelectionIdentity(const VLTScriptingObject& object) {
  // These identities are what _lastSelection stores and what later polls compare against.
  return QStringLiteral("%1-%2").arg(object.scriptingClass).arg(object.identifier);
}

bool VLTSelectionsAreEqual(const QStringList& left, const QStringList& right) {
  // For example, ["a","a","b"] equals ["b","a"].
  return QSet<QString>(left.begin(), left.end()) == QSet<QString>(right.begin(), right.end());
}

QString VLTPathInLibrary(const QString& path) {
  const qsizetype found = path.indexOf(kVLTLibraryFolderName);
  // Case-sensitive search. For example, "/home/p/iPhoto Library/Data/a.jpg" gives "/Data/a.jpg".
  return found < 0 ? path : path.mid(found + kVLTLibraryFolderName.size());
}

// Parented to the iPhoto pane widget, so it is deleted along with it.
VLTMainWindowPreview::VLTMainWindowPreview(Ui::VLTMainWindowController& form, VLTiPhotoCommunicator& communicator,
                                           VLTStatusBarController& statusBar,
                                           std::function<void(const QString&)> reveal)
    : QObject(form.iPhotoPane),
      _form(form),
      _communicator(communicator),
      _statusBar(statusBar),
      _reveal(std::move(reveal)) {
  // Each button passes its form "tag" property, so those tags must match the kVLTReveal constants
  // for the button to do anything.
  for (QToolButton* button : {form.revealOriginalButton, form.revealImageButton, form.revealThumbnailButton})
    connect(button, &QToolButton::clicked, this,
            [this, button] { doRevealItemInFinder(button->property("tag").toInt()); });
}

void VLTMainWindowPreview::windowDidLoad() {
  for (QLabel* field : {_form.iPhotoPreviewName, _form.iPhotoPreviewType, _form.iPhotoPreviewOriginalPath,
                        _form.iPhotoPreviewImagePath, _form.iPhotoPreviewThumbnailPath, _form.iPhotoPreviewStatus})
    field->setText(kVLTUnknownField);
  // The localized "Empty" picture stays until the first update.
  _showResourcePicture(QStringLiteral("Empty"), true);
  const int side = _form.iPhotoFileNotHere->minimumWidth();
  // The error icon is rendered as a square whose side is the label's minimum width.
  _form.iPhotoFileNotHere->setPixmap(QApplication::style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(side, side));
  _form.iPhotoFileNotHere->hide();
}

int VLTMainWindowPreview::commandTag() const { return _form.iPhotoDoEncryptDecrypt->property("tag").toInt(); }

void VLTMainWindowPreview::doRevealItemInFinder(int tag) {
  // An unknown tag selects no path. An empty path (no single photo shown) does nothing.
  const QString* path = tag == kVLTRevealOriginalTag    ? &_originalPhotoPath
                        : tag == kVLTRevealThumbnailTag ? &_thumbnailPhotoPath
                        : tag == kVLTRevealImageTag     ? &_imagePhotoPath
                                                        : nullptr;
  if (path && !path->isEmpty() && _reveal) _reveal(*path);
}

void VLTMainWindowPreview::updateCurrentiPhotoPicture(QObject* sender) {
  VLTLog(1, "[VLT Application] updateCurrentiPhotoPicture with sender %p", static_cast<void*>(sender));
  // Whether the library is running is checked first, because the selection and the counts are both
  // asked of the application.
  VLTSBApplication& application = _communicator.application();
  // There is nothing to quit while the library does not run.
  const bool running = application.isRunning();
  // The Quit button follows the running state on every call, before any early return.
  _form.iPhotoQuitButton->setEnabled(running);
  if (!running) {
    _setUIToDefault(false);
    _showResourcePicture(QStringLiteral("iPhotoStopped"), false);
    VLTLog(1, "[VLT Application] early return iPhoto not runinng");
    return;
  }
  // The encrypted count is fetched only when the status bar says it needs one.
  if (_statusBar.poolStringNeedsCount())
    _statusBar.setPoolString(VLTPoolStringForCount(_communicator.numberOfEncryptedPictures()));

  const auto selection = application.selection();
  if (!selection || selection->isEmpty()) {
    _setUIToDefault(false);
    _showResourcePicture(QStringLiteral("iPhotoNoSelection"), false);
    _lastSelection.reset();
    VLTLog(1, "[VLT Application] early return selection null or empty");
    return;
  }

  // An unchanged selection costs a poll nothing more: no counting, no file lookups.
  QStringList identities;
  for (const VLTScriptingObject& object : *selection) identities.append(VLTSelectionIdentity(object));
  // The skip needs a sender and a stored previous selection. A null sender always redraws, even
  // when the selection has not changed.
  if (sender && _lastSelection && VLTSelectionsAreEqual(identities, *_lastSelection)) return;
  // Stored before drawing, so the next poll with the same objects returns at the check above.
  _lastSelection = identities;

  // Resets the original path's colour and hides the missing-file icon; _showOnePhoto may turn them
  // back on.
  _setPathFieldsColour(false);
  const VLTScriptingObject& first = selection->first();
  // Only the first object chooses the branch. A first object of any other class draws nothing
  // further.
  if (first.scriptingClass == kVLTScriptingClassAlbum)
    _showAlbum(first);
  else if (first.scriptingClass == kVLTScriptingClassPhoto && selection->size() > 1)
    _showSeveralPhotos(static_cast<int>(selection->size()));
  else if (first.scriptingClass == kVLTScriptingClassPhoto)
    _showOnePhoto(first);
}

void VLTMainWindowPreview::_showAlbum(const VLTScriptingObject& album) {
  // A missing property gives an empty name here and a count of 0 below.
  const QString name = _communicator.application().propertyOf(album, QStringLiteral("name")).value_or(QVariant()).toString();
  const auto photos = _communicator.application().propertyOf(album, QStringLiteral("photos"));
  const int count = photos ? static_cast<int>(photos->value<QList<int>>().size()) : 0;
  const QString nameLine = QStringLiteral("Album:%1 (%2 photos)").arg(name).arg(count);
  // An empty album keeps the default fields with the command off, and shows only the name line,
  // for example "Album:Trip (0 photos)".
  if (count == 0) {
    _setUIToDefault(false);
    _showResourcePicture(QStringLiteral("iPhotoNoImageInAlbum"), true);
    _form.iPhotoPreviewName->setText(nameLine);
    return;
  }
  // The encrypted count comes from the communicator's multi-selection count, not from the album's
  // photo list read here.
  const int encrypted = _communicator.numberOfEncryptedPicturesInMultiSelection();
  _form.iPhotoDoEncryptDecrypt->setEnabled(true);
  // Empty paths disable all three Reveal buttons.
  _setRevealablePaths({}, {}, {});
  for (QLabel* field : {_form.iPhotoPreviewType, _form.iPhotoPreviewOriginalPath, _form.iPhotoPreviewThumbnailPath,
                        _form.iPhotoPreviewImagePath})
    field->setText(tr("album-selection"));
  _showResourcePicture(QStringLiteral("iPhotoAlbumSelection"), false);
  _form.iPhotoPreviewName->setText(nameLine);
  _applyCountingRule(count, encrypted);
}

void VLTMainWindowPreview::_showSeveralPhotos(int count) {
  const int encrypted = _communicator.numberOfEncryptedPicturesInMultiSelection();
  _form.iPhotoDoEncryptDecrypt->setEnabled(true);
  _setRevealablePaths({}, {}, {});
  for (QLabel* field : {_form.iPhotoPreviewType, _form.iPhotoPreviewOriginalPath, _form.iPhotoPreviewImagePath,
                        _form.iPhotoPreviewThumbnailPath})
    field->setText(tr("multi-selection"));
  _showResourcePicture(QStringLiteral("iPhotoMultiSelection"), false);
  _form.iPhotoPreviewName->setText(QStringLiteral("%1 photos").arg(count));
  _applyCountingRule(count, encrypted);
}

void VLTMainWindowPreview::_showOnePhoto(const VLTScriptingObject& photo) {
  const VLTSBApplication& application = _communicator.application();
  const auto stringProperty = [&](const QString& key) {
    return application.propertyOf(photo, key).value_or(QVariant()).toString();
  };
  _setRevealablePaths(stringProperty(QStringLiteral("originalPath")), stringProperty(QStringLiteral("imagePath")),
                      stringProperty(QStringLiteral("thumbnailPath")));
  const QString name = stringProperty(QStringLiteral("pnam"));

  // The preview is the thumbnail file. A thumbnail that does not load leaves an empty picture.
  _showPicture(_thumbnailPhotoPath);
  _form.iPhotoPreviewOriginalPath->setText(VLTPathInLibrary(_originalPhotoPath));
  _form.iPhotoPreviewImagePath->setText(VLTPathInLibrary(_imagePhotoPath));

  // A missing original turns its path red and shows the error icon, and the command stays off.
  if (_VLTFileIsMissing(_originalPhotoPath)) {
    // Nothing to encrypt: the button stays off; type and status keep what they showed.
    _setPathFieldsColour(true);
    _setCommand(kVLTOperationEncrypt, false);
    _form.iPhotoPreviewName->setText(name);
    _form.iPhotoPreviewThumbnailPath->setText(VLTPathInLibrary(_thumbnailPhotoPath));
    VLTLog(1, "[VLT Application] return as no path at file");
    return;
  }
  _setPathFieldsColour(false);
  _setCommand(kVLTOperationEncrypt, true);
  _form.iPhotoPreviewType->setText(_VLTTypeDescriptionOfFile(_originalPhotoPath));
  _form.iPhotoPreviewName->setText(name);
  _form.iPhotoPreviewThumbnailPath->setText(VLTPathInLibrary(_thumbnailPhotoPath));

  const QStringList keywords = application.propertyOf(photo, QStringLiteral("keywords")).value_or(QVariant()).toStringList();
  // A photo counts as encrypted when its keywords contain the marker keyword; the command then
  // becomes decrypt (28).
  const bool encrypted = keywords.contains(kVLTMarkerKeyword);
  _setCommand(encrypted ? kVLTOperationDecrypt : kVLTOperationEncrypt, true);
  _form.iPhotoPreviewStatus->setText(encrypted ? tr("Encrypted Photo") : tr("Clear Photo"));
}

// Worked example with count 5. With 0 encrypted, the command is Encrypt and the status is "0
// Encrypted Photos". With 5 encrypted, it is Decrypt and "0 Clear Photos". With 2 encrypted, the
// tag is 27, the title is "Encrypt 3 Photos" and the status is "2 encrypted, 3 clear".
void VLTMainWindowPreview::_applyCountingRule(int count, int encrypted) {
  if (encrypted == 0) {
    _setCommand(kVLTOperationEncrypt, true);
    _form.iPhotoPreviewStatus->setText(tr("0 Encrypted Photos"));
  } else if (encrypted == count) {
    _setCommand(kVLTOperationDecrypt, true);
    _form.iPhotoPreviewStatus->setText(tr("0 Clear Photos"));
  } else {
    // A mixed selection encrypts its clear photos: the title counts those.
    const int clear = count - encrypted;
    // The tag is set directly instead of through _setCommand so the title can carry the clear
    // count. The enabled state stays as the caller set it.
    _form.iPhotoDoEncryptDecrypt->setProperty("tag", static_cast<int>(kVLTOperationEncrypt));
    _form.iPhotoDoEncryptDecrypt->setText(
        tr("Encrypt %1 %2").arg(clear).arg(clear == 1 ? QStringLiteral("Photo") : QStringLiteral("Photos")));
    _form.iPhotoPreviewStatus->setText(tr("%1 encrypted, %2 clear").arg(encrypted).arg(clear));
  }
}

// With false, the picture is left for the caller to replace.
void VLTMainWindowPreview::_setUIToDefault(bool showEmptyPicture) {
  _setCommand(kVLTOperationEncrypt, false);
  _setRevealablePaths({}, {}, {});
  for (QLabel* field : {_form.iPhotoPreviewName, _form.iPhotoPreviewType, _form.iPhotoPreviewOriginalPath,
                        _form.iPhotoPreviewImagePath, _form.iPhotoPreviewThumbnailPath, _form.iPhotoPreviewStatus})
    field->setText(kVLTUnknownField);
  if (showEmptyPicture) _showResourcePicture(QStringLiteral("Empty"), true);
}

void VLTMainWindowPreview::_setCommand(VLTOperation tag, bool enabled) {
  QPushButton* button = _form.iPhotoDoEncryptDecrypt;
  // This tag is what commandTag returns and what the commands read to pick the operation.
  button->setProperty("tag", static_cast<int>(tag));
  button->setText(tag == kVLTOperationDecrypt ? tr("Decrypt iPhoto Selection") : tr("Encrypt iPhoto Selection"));
  button->setEnabled(enabled);
}

// The Reveal buttons show the files of the one photo shown, and nothing else: with no photo (or
// an album, several photos) they are off rather than opening the last photo's folder.
void VLTMainWindowPreview::_setRevealablePaths(const QString& original, const QString& image, const QString& thumbnail) {
  // Each call overwrites all three paths, so doRevealItemInFinder never opens a path from an
  // earlier selection.
  _originalPhotoPath = original;
  _imagePhotoPath = image;
  _thumbnailPhotoPath = thumbnail;
  _form.revealOriginalButton->setEnabled(!original.isEmpty());
  _form.revealImageButton->setEnabled(!image.isEmpty());
  _form.revealThumbnailButton->setEnabled(!thumbnail.isEmpty());
}

void VLTMainWindowPreview::_setPathFieldsColour(bool originalMissing) {
  const auto colour = [](QLabel* field, const QColor& colour) {
    QPalette palette = field->palette();
    palette.setColor(QPalette::WindowText, colour);
    field->setPalette(palette);
  };
  // Only the original path can turn red. The image path is reset to black on every call.
  colour(_form.iPhotoPreviewOriginalPath, originalMissing ? QColor(Qt::red) : QColor(Qt::black));
  colour(_form.iPhotoPreviewImagePath, QColor(Qt::black));
  _form.iPhotoFileNotHere->setVisible(originalMissing);
}

void VLTMainWindowPreview::_showResourcePicture(const QString& name, bool localized) {
  // Non-localized pictures live directly under "pictures/".
  _showPicture(localized ? _VLTLocalizedPicturePath(name)
                         : VLTPathForResource(QStringLiteral("pictures/") + name, QStringLiteral("jpg")));
}

void VLTMainWindowPreview::_showPicture(const QString& path) {
  // The path is recorded even when it does not load; a null pixmap then clears the view.
  _shownPicturePath = path;
  QPixmap picture(path);
  if (!picture.isNull())
    picture = picture.scaled(kVLTPictureSide, kVLTPictureSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  _form.iPhotoPreviewView->setPixmap(picture);
}
