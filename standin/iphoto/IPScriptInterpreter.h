// Runs the script statements that IPParseScript understands against the library and the
// selection. Counts answer the number of photos; the other statements answer how many photos
// they touched.
#pragma once

#include "IPScriptParser.h"

#include <QList>
#include <QString>

class IPLibrary;
class IPSelection;

struct IPScriptResult {
  int value = 0;
  QString error;  // empty on success
  bool ok() const { return error.isEmpty(); }
};

class IPScriptInterpreter {
 public:
  IPScriptInterpreter(IPLibrary& library, IPSelection& selection);

  IPScriptResult run(const QString& text);

 private:
  IPScriptResult _run(const IPScriptStatement& statement);
  std::optional<QList<int>> _photoIds(const IPPhotoQuery& set, QString* error) const;

  IPLibrary& _library;
  IPSelection& _selection;
};
