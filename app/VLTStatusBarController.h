// The model behind the main window's status bar: whether an operation runs, the text that
// describes it, and the count of encrypted photos (the pool string). It holds values only;
// every setter notifies, even when the value does not change, so a view always follows it.
#pragma once

#include <QObject>
#include <QString>

class VLTStatusBarController : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool acting READ acting WRITE setActing NOTIFY actingChanged)
  Q_PROPERTY(int poolLevel READ poolLevel WRITE setPoolLevel NOTIFY poolLevelChanged)
  Q_PROPERTY(QString statusString READ statusString WRITE setStatusString NOTIFY statusStringChanged)
  Q_PROPERTY(QString poolString READ poolString WRITE setPoolString NOTIFY poolStringChanged)

 public:
  explicit VLTStatusBarController(QObject* parent = nullptr) : QObject(parent) {}

  bool acting() const { return _acting; }
  int poolLevel() const { return _poolLevel; }
  // A null string stands for "no text".
  QString statusString() const { return _statusString; }
  QString poolString() const { return _poolString; }

  void setActing(bool acting);
  void setPoolLevel(int poolLevel);
  void setStatusString(const QString& statusString);
  void setPoolString(const QString& poolString);

  // A pool string that starts with "--" has not been counted yet.
  bool poolStringNeedsCount() const;

 signals:
  void actingChanged(bool acting);
  void poolLevelChanged(int poolLevel);
  void statusStringChanged(const QString& statusString);
  void poolStringChanged(const QString& poolString);

 private:
  bool _acting = false;
  int _poolLevel = 0;
  QString _statusString;
  QString _poolString;
};

inline const QString kVLTPoolStringNotCounted = QStringLiteral("--");

// The pool string for a count of encrypted photos: "%d encrypted", localized.
QString VLTPoolStringForCount(int encryptedCount);
