// Runs the photo library application (iphoto-standin) as a separate process for the tests:
// one-shot command lines, or a running instance driven over the session bus through the proxy
// generated from its interface description.
#pragma once

#include "VLTStandinProxy.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

// Makes sure a QApplication exists (the bus, QProcess, the SQL driver and the window need one).
void VLTEnsureQtApplication();

struct VLTStandinOutcome {
  int exitCode = -1;
  bool crashed = false;
  QString errorOutput;
};

// Runs the program with these arguments to its end.
VLTStandinOutcome VLTRunStandin(const QStringList& arguments);

class VLTStandinInstance {
 public:
  // Starts the program on the library and waits until it owns its name on the bus.
  explicit VLTStandinInstance(const QString& libraryPath);
  ~VLTStandinInstance();  // quits the program, and kills it if it does not go
  VLTStandinInstance(const VLTStandinInstance&) = delete;
  VLTStandinInstance& operator=(const VLTStandinInstance&) = delete;

  bool isServing() const { return _serving; }
  VLTStandinProxy& proxy() { return *_proxy; }
  QProcess& process() { return _process; }

  // Sends Quit without waiting for a reply; true when the name leaves the bus and the program
  // exits normally with status 0.
  bool quitAndWait();

 private:
  QProcess _process;
  std::unique_ptr<VLTStandinProxy> _proxy;
  bool _serving = false;
};

class IPLibrary;

// A new library in `folder` (created if needed) holding `count` small PNG photos of distinct
// colours, imported in order; `ids` gets their ids. Nothing when it cannot be made.
std::unique_ptr<IPLibrary> VLTCreateLibraryWithPhotos(const QString& folder, int count, QList<int>& ids);

// Waits, serving events, until the name is (or is no longer) owned on the session bus.
bool VLTWaitForStandinName(bool owned, int timeoutMs, const QProcess* stopWhenFinished = nullptr);
