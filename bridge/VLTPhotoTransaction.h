// The files of one photo (its original and its edited version) processed as a whole: each is
// locked against other runs, sealed or restored into a working copy on its own file system,
// verified, flushed, and only when every copy is good do they take the files' places, all of
// them or none, with the files' owner, permissions, attributes and times. A sealed copy
// replaces its file by a rename, so no clear copy of a hidden photo is ever left behind, even
// by a crash; a restored copy is exchanged with its file, whose sealed bytes are then deleted.
// Working folders left by a run that was killed are removed by the next one.
#pragma once

#include "VLTSecret.h"
#include "VLTTransactionOutcome.h"
#include "VLTTypes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <vector>

class VLTFileLock;
class VLTWorkingFolder;

class VLTPhotoTransaction {
 public:
  // The password is used, not copied: it must outlive the transaction.
  VLTPhotoTransaction(VLTOperation operation, const VLTSecret& password);
  VLTPhotoTransaction(VLTOperation operation, VLTSecret&& password) = delete;
  ~VLTPhotoTransaction();  // removes every working copy still there, releases the locks
  VLTPhotoTransaction(const VLTPhotoTransaction&) = delete;
  VLTPhotoTransaction& operator=(const VLTPhotoTransaction&) = delete;

  // Locks `file` and processes it into a working copy. When sealing, the copy is unsealed
  // again (in memory) and must give back the file byte for byte. `accessedBefore` is the
  // file's access time before anyone read it for this run (telling its type reads it), which
  // the result is given.
  VLTTransactionOutcome prepare(const std::filesystem::path& file,
                                std::optional<timespec> accessedBefore = std::nullopt);

  // Locks `file` (a thumbnail, say) and prepares `bytes` to take its place with the others.
  VLTTransactionOutcome prepareReplacement(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

  // Puts every prepared copy in its file's place; on failure every file is as it was.
  VLTTransactionOutcome commit();

  // False when a replaced file could not be given its original's owner and group.
  bool ownersKept() const noexcept { return _ownersKept; }

  // Called with each sealed copy before it is checked: lets tests stand for a disk that does not
  // give back what was written.
  void setBeforeVerifying(std::function<void(const std::filesystem::path& copy)> hook) {
    _beforeVerifying = std::move(hook);
  }

  // Removes the working folders of ended runs wherever the copies of `files` would go, and in
  // the temporary folder.
  static void removeLeftoversFor(std::span<const std::filesystem::path> files) noexcept;

 private:
  struct Prepared;

  VLTResult _runUnit(const std::filesystem::path& source, const std::filesystem::path& destination,
                     VLTOperation operation) const;
  bool _verify(const Prepared& prepared) const;
  VLTTransactionOutcome _failureOfUnit(const Prepared& prepared, VLTResult result) const;
  VLTTransactionOutcome _unchangedSincePrepared() const;
  VLTTransactionOutcome _giveCopiesTheFilesAttributes();
  VLTTransactionOutcome _commitSealed();
  VLTTransactionOutcome _commitRestored();
  VLTTransactionOutcome _lockAndMakeRoom(Prepared& prepared) const;
  void _putBack(const Prepared& prepared) const;
  void _putBackByUnsealing(const Prepared& prepared) const;

  VLTOperation _operation;
  const VLTSecret& _password;
  std::vector<std::unique_ptr<Prepared>> _prepared;
  bool _ownersKept = true;
  std::function<void(const std::filesystem::path&)> _beforeVerifying;
};

// Whether `file` (`status` as it was locked) may be replaced by the result of `operation`: not
// when it is write-protected, and not when sealing a file with other hard links.
VLTTransactionOutcome VLTCheckReplaceable(const std::filesystem::path& file, const struct stat& status,
                                          VLTOperation operation);

// The access time of `file` now; nothing when it cannot be read.
std::optional<timespec> VLTAccessTimeOf(const std::filesystem::path& file);

// True when `file` is sealed and this password opens it. Checked in memory: no clear copy is
// written anywhere.
bool VLTFileOpensWithPassword(const std::filesystem::path& file, const VLTSecret& password);
