// What a trial checks after every run, killed or not: each photo's files are what they were or
// sealed and given back exactly by vaultshot-tool with the password; the history still reads;
// no temporary folder holds a clear copy of a photo that is sealed.
#pragma once

#include "VLTTortureLibrary.h"
#include "VLTTortureState.h"

#include <string>

enum class VLTTortureFileState { clear, sealed, lost };

struct VLTTortureReport {
  int photosChecked = 0;
  int filesChecked = 0;
  int lostFiles = 0;        // missing, or neither clear nor restorable with the password
  int leakedCopies = 0;     // clear copies of sealed files in a temporary folder
  int pendingRestores = 0;  // restored copies a killed decrypt run had not yet put in place
  int badHistory = 0;
  std::map<std::filesystem::path, VLTTortureFileState> states;
  std::vector<std::string> faults;  // one line each, for the log

  bool clean() const { return lostFiles == 0 && leakedCopies == 0 && badHistory == 0; }
};

struct VLTTortureSetting {
  VLTTortureLibrary library;
  VLTTortureFiles clearFiles;                          // every photo file as first made
  std::vector<std::filesystem::path> temporaryFolders;  // searched for clear copies
  std::filesystem::path historyFile;
  std::filesystem::path scratch;  // where copies are unsealed
  std::string password;
};

// `restoring`: right after a decrypt run was killed. The restored copy of the photo it was
// working on may then lie in the run's private temporary folder (or, for a thumbnail, in the
// scratch file beside it), since a file must be written before it can take its place; the next
// run removes it. Such copies are counted apart.
VLTTortureReport VLTInspectTortureLibrary(const VLTTortureSetting& setting, bool restoring = false);
