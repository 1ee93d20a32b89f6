// The object behind "/Application" on the bus: the scripting object model over the library and
// the selection. The generated adaptor forwards each bus method to the slot of the same name.
#pragma once

#include "IPObjectReference.h"
#include "IPScriptInterpreter.h"

#include <QDBusContext>
#include <QDBusVariant>
#include <QObject>

class IPLibrary;
class IPSelection;

inline const QString kIPServiceName = QStringLiteral("com.apple.iPhoto");
inline const QString kIPObjectPath = QStringLiteral("/Application");

class IPScriptingService : public QObject, protected QDBusContext {
  Q_OBJECT
 public:
  IPScriptingService(IPLibrary& library, IPSelection& selection, QObject* parent = nullptr);

 public slots:
  IPObjectSpecifierList GetSelection();
  void SetSelection(const IPObjectSpecifierList& objects);
  QStringList Keywords();
  QList<int> Photos();
  QList<int> Albums();
  QDBusVariant PhotoProperty(int id, const QString& nameOrCode);
  QDBusVariant AlbumProperty(int id, const QString& nameOrCode);
  void Select(int photoId);
  int RunScript(const QString& text, QString& error);
  void Quit();

 signals:
  void quitRequested();

 private:
  QDBusVariant _fail(const QString& errorName, const QString& message);

  IPLibrary& _library;
  IPSelection& _selection;
  IPScriptInterpreter _interpreter;
};
