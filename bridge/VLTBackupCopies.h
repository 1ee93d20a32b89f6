// Backup copies of library files, in a tree that mirrors the library's layout under the root
// folder named by "vltBackupCopyPath". A copy is taken before a file is rewritten and removed
// only once a later restore has been found identical to it, byte for byte. Copies are clear
// pictures the user chose to hide: the tree's folders are 0700 and its files 0600.
#pragma once

#include <QString>
#include <optional>

class VLTUserDefaults;

class VLTBackupCopies {
 public:
  explicit VLTBackupCopies(VLTUserDefaults& defaults) : _defaults(defaults) {}

  // Copies the library file into the backup tree, replacing an older copy only once the new
  // one is complete. True when the copy was made, and when there is none to make (backups
  // off, or the path not inside an "iPhoto Library"). False when it could not be made (the
  // reason goes to the diagnostic log): the file must then be left as it is.
  [[nodiscard]] bool _backupFileAtPath(const QString& path);

  // Compares the freshly restored library file with its copy and removes the copy when they
  // are identical. A difference, a read error or a file that cannot be opened keeps the copy.
  void _restoreFileToPath(const QString& path);

  // The backup copy's path for a library file under `root` (tilde expanded); nothing when the
  // path has no "/iPhoto Library/" segment.
  static std::optional<QString> backupPathForFile(const QString& path, const QString& root);

  // The root written to "vltBackupCopyPath" when none is set, and used while it is empty:
  // "<Application Support>/Vaultshot/BackupCopy/", so it follows $XDG_DATA_HOME.
  static QString defaultRoot();

 private:
  QString _root() const;
  std::optional<QString> _backupPathForFile(const QString& path) const;

  VLTUserDefaults& _defaults;
};

// Where a restored file first differs from its copy: the zero-based position of the first
// differing byte, the length of the shorter file when one is a prefix of the other, or
// nothing when they are identical. A read error gives an error text instead.
struct VLTFileComparison {
  bool identical = false;
  std::optional<unsigned long> firstDifference;
  std::optional<const char*> readError;
};
VLTFileComparison VLTCompareFiles(const QString& backupPath, const QString& restoredPath);
