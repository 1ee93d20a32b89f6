// The scripting interface of a running application, over the session bus: its selection, its
// keywords, the properties of its photos and albums (by name or four-character code), the
// select command, script texts run by the application, and the quit request. Every call waits
// a bounded time: an application that hangs or dies answers as a failed call, never by
// freezing the caller.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <optional>

// A scripting object, by its class ("IPhotoPhoto", "IPhotoAlbum") and integer id.
struct VLTScriptingObject {
  QString scriptingClass;
  int identifier = 0;
  bool operator==(const VLTScriptingObject&) const = default;
};

inline const QString kVLTScriptingClassPhoto = QStringLiteral("IPhotoPhoto");
inline const QString kVLTScriptingClassAlbum = QStringLiteral("IPhotoAlbum");

// What running a script gave: an integer result, or the error the application reported.
struct VLTScriptResult {
  bool succeeded = false;
  int result = 0;
  QString errorMessage;  // "NSAppleScriptErrorMessage" of the error information
};

class VLTSBApplication {
 public:
  // Longest wait for one answer of the application.
  static constexpr int kCallTimeoutMs = 5000;

  // The application object for a bundle identifier; calls fail while it does not run.
  static std::unique_ptr<VLTSBApplication> applicationWithBundleIdentifier(const QString& bundleIdentifier);

  bool isRunning() const;
  // The selected objects in order ("selc"); nothing when the call failed.
  std::optional<QList<VLTScriptingObject>> selection() const;
  // The names of the keywords defined in the library.
  std::optional<QStringList> keywordNames() const;
  // A property of a photo or an album by name ("name") or code ("pnam").
  std::optional<QVariant> propertyOf(const VLTScriptingObject& object, const QString& nameOrCode) const;
  // Makes the photo the whole selection.
  bool select(int photoIdentifier) const;
  // Makes these objects the selection, as a user's clicks would (to put back what the user
  // had selected).
  bool setSelection(const QList<VLTScriptingObject>& objects) const;

  // Runs a script text ("tell application ... to ...") in the application.
  VLTScriptResult runScript(const QString& text) const;
  // Runs the script stored in a file.
  VLTScriptResult runScriptFile(const QString& path) const;

  // Asks the application to quit, without waiting for an answer; false when it could not be sent.
  bool sendQuit() const;

 private:
  explicit VLTSBApplication(QString bundleIdentifier) : _service(std::move(bundleIdentifier)) {}
  QString _service;
};
