// The files of one photo (its original and its edited version) processed as a whole: each is
// sealed or restored into a temporary copy on its own file system, verified, and only when
// every copy is good are they exchanged with the library's files, all of them or none. After
// the exchange the copies, which then hold the files' previous bytes, are deleted: no clear
// copy of a hidden photo is left behind.
#pragma once

#include "VLTTypes.h"

#include <QByteArray>
#include <filesystem>
#include <functional>
#include <system_error>
#include <vector>

class VLTPhotoTransaction {
 public:
  VLTPhotoTransaction(VLTOperation operation, QByteArray passwordUTF8);
  ~VLTPhotoTransaction();  // removes every temporary copy still there
  VLTPhotoTransaction(const VLTPhotoTransaction&) = delete;
  VLTPhotoTransaction& operator=(const VLTPhotoTransaction&) = delete;

  // Processes `file` into a temporary copy. When sealing, the copy is unsealed again and must
  // give back the file byte for byte. 0, or the processing unit's failure (2349 sealed twice or
  // not sealed, 2345 wrong password, ...), or 2348.
  VLTResult prepare(const std::filesystem::path& file);

  // Exchanges every prepared copy with its library file. False, with every file as it was,
  // when an exchange fails; `exchangeError()` tells why.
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
  };

  VLTResult _runUnit(const std::filesystem::path& source, const std::filesystem::path& destination,
                     VLTOperation operation) const;
  bool _verify(const Prepared& prepared) const;

  VLTOperation _operation;
  QByteArray _password;
  std::vector<Prepared> _prepared;
  std::error_code _exchangeError;
  std::function<void(const std::filesystem::path&)> _beforeVerifying;
};

// Where a temporary copy of `file` goes: the process's temporary folder when it is on the
// file's file system (so that the exchange is one atomic rename), else a private folder at the
// top of the file's library (or beside the file).
std::filesystem::path VLTTemporaryFolderForFile(const std::filesystem::path& file);
