// The files of one photo (its original and its edited version) processed as a whole: each is
// sealed or restored into a temporary copy on its own file system, verified, flushed, and only
// when every copy is good do they take the library files' places, all of them or none. A
// sealed copy replaces its file by a rename, so no clear copy of a hidden photo is ever left
// behind, even by a crash; a restored copy is exchanged with its file, whose sealed bytes are
// then deleted. Copies left by a run that was killed are removed by the next one.
#pragma once

#include "VLTSecret.h"
#include "VLTTypes.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <system_error>
#include <vector>

class VLTPhotoTransaction {
 public:
  // The password is used, not copied: it must outlive the transaction.
  VLTPhotoTransaction(VLTOperation operation, const VLTSecret& password);
  VLTPhotoTransaction(VLTOperation operation, VLTSecret&& password) = delete;
  ~VLTPhotoTransaction();  // removes every temporary copy still there
  VLTPhotoTransaction(const VLTPhotoTransaction&) = delete;
  VLTPhotoTransaction& operator=(const VLTPhotoTransaction&) = delete;

  // Processes `file` into a temporary copy. When sealing, the copy is unsealed again and must
  // give back the file byte for byte. 0, or the processing unit's failure (2349 sealed twice or
  // not sealed, 2345 wrong password, ...), or 2348.
  VLTResult prepare(const std::filesystem::path& file);

  // Puts every prepared copy in its library file's place. False, with every file as it was,
  // when one cannot take its place or a file changed since it was prepared; `exchangeError()`
  // tells why.
  bool commit();
  const std::error_code& exchangeError() const { return _exchangeError; }

  // Called with each sealed copy before it is checked: lets tests stand for a disk that does not
  // give back what was written.
  void setBeforeVerifying(std::function<void(const std::filesystem::path& copy)> hook) {
    _beforeVerifying = std::move(hook);
  }

 private:
  struct Prepared {
    std::filesystem::path file;
    std::filesystem::path folder;     // private temporary folder of this copy
    std::filesystem::path temporary;  // named like the file, inside `folder`
    std::optional<struct stat> identity;  // of the file when it was prepared
  };

  VLTResult _runUnit(const std::filesystem::path& source, const std::filesystem::path& destination,
                     VLTOperation operation) const;
  bool _verify(const Prepared& prepared) const;
  bool _unchangedSincePrepared();
  bool _commitSealed();
  bool _commitRestored();
  void _putBackByUnsealing(const Prepared& prepared) const;

  VLTOperation _operation;
  const VLTSecret& _password;
  std::vector<Prepared> _prepared;
  std::error_code _exchangeError;
  std::function<void(const std::filesystem::path&)> _beforeVerifying;
};

// Where a temporary copy of `file` goes: the process's temporary folder when it is on the
// file's file system (so that the exchange is one atomic rename), else a private folder at the
// top of the file's library (or beside the file).
std::filesystem::path VLTTemporaryFolderForFile(const std::filesystem::path& file);
