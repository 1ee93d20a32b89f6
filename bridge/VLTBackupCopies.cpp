/*
 * Takes backup copies of library files before they are rewritten and removes a copy only when the
 * restored file matches it byte for byte. A file's copy path is the file's path from "/iPhoto
 * Library/" onward, placed under the root from the defaults or the default root. The folders
 * between root and copy are created or tightened to 0700 before the copy is written.
 * VLTCompareFiles reads both files in 64 KiB blocks, and its result decides whether
 * _restoreFileToPath removes the copy.
 */
#include "VLTBackupCopies.h"

#include "VLTFileServices.h"
#include "VLTFolders.h"
#include "VLTLog.h"
#include "VLTUserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

namespace fs = std::filesystem;

// backupPathForFile keeps the path from this segment onward, including the segment itself.
const QString kLibrarySegment = QStringLiteral("/iPhoto Library/");
constexpr std::size_t kBlockSize = 64 * 1024;

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads up to a block; `failed` is set on a read error (not at the end of the file).
std::size_t _readBlock(std::FILE* file, char* block, bool& failed) {
  const std::size_t got = std::fread(block, 1, kBlockSize, file);
  // A short read counts as a failure only when the stream's error flag is set; a short read at the
  // end of the file is normal.
  failed = got < kBlockSize && std::ferror(file);
  return got;
}

fs::path _VLTPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Makes the folders down to `folder` private (0700): those created here, and those below
// `root`, which mirror a library and are tightened when they exist. An existing root and the
// folders above it are left as they are: they may be the user's own (~/Pictures, say).
std::error_code _VLTMakePrivateFolders(const fs::path& root, const fs::path& folder) {
  // A folder counts as below the root when its accumulated path string is longer than the root's.
  // For example, with root "/h/B", "/h/B/iPhoto Library" is tightened while "/h" is left alone.
  const std::size_t rootLength = root.string().size();
  fs::path walked;
  for (const fs::path& part : folder) {
    walked /= part;
    std::error_code error;
    // An existing folder returns false without an error, so it is tightened only when it lies
    // below the root.
    const bool created = fs::create_directory(walked, error);
    if (error) return error;
    const bool belowRoot = walked.string().size() > rootLength;
    if (created || belowRoot) fs::permissions(walked, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error) return error;
  }
  return {};
}

}  // namespace

VLTFileComparison VLTCompareFiles(const QString& backupPath, const QString& restoredPath) {
  VLTFileComparison result;
  File backup(std::fopen(QFile::encodeName(backupPath).constData(), "rb"));
  File restored(std::fopen(QFile::encodeName(restoredPath).constData(), "rb"));
  if (!backup || !restored) {
    result.readError = "Error opening files for comparison.";
    return result;
  }
  auto backupBlock = std::make_unique<char[]>(kBlockSize);
  auto restoredBlock = std::make_unique<char[]>(kBlockSize);
  unsigned long position = 0;
  for (;;) {
    bool failed = false;
    const std::size_t backupGot = _readBlock(backup.get(), backupBlock.get(), failed);
    if (failed) {
      result.readError = "Error reading backup file.";
      return result;
    }
    const std::size_t restoredGot = _readBlock(restored.get(), restoredBlock.get(), failed);
    if (failed) {
      result.readError = "Error reading restored file.";
      return result;
    }
    // When the block lengths differ, the shorter file has ended. For example, with 100,000 against
    // 65,536 bytes, the second round reads 34,464 against 0 bytes, giving firstDifference 65,536.
    const std::size_t common = std::min(backupGot, restoredGot);
    const auto mismatch = std::mismatch(backupBlock.get(), backupBlock.get() + common,
                                        restoredBlock.get());
    const auto same = static_cast<std::size_t>(mismatch.first - backupBlock.get());
    if (same < common || backupGot != restoredGot) {
      result.firstDifference = position + same;
      return result;
    }
    // Both reads returned nothing while everything before matched, so the files are identical.
    if (backupGot == 0) break;  // both ended together
    position += backupGot;
  }
  result.identical = true;
  return result;
}

std::optional<QString> VLTBackupCopies::backupPathForFile(const QString& path, const QString& root) {
  const auto segment = path.indexOf(kLibrarySegment);
  if (segment < 0) return std::nullopt;
  // For example, "/p/iPhoto Library/Originals/a.jpg" under root "~/B/" becomes "<home>/B/iPhoto
  // Library/Originals/a.jpg"; cleanPath folds the doubled slash.
  return QDir::cleanPath(VLTExpandTilde(root) + QLatin1Char('/') + path.mid(segment));
}

QString VLTBackupCopies::defaultRoot() {
  return VLTApplicationSupportFolder() + QStringLiteral("/Vaultshot/BackupCopy/");
}

// An empty key would put the copies at the top of the file system.
QString VLTBackupCopies::_root() const {
  const QString root = _defaults.stringForKey(kVLTDefaultsBackupCopyPath);
  return root.isEmpty() ? defaultRoot() : root;
}

std::optional<QString> VLTBackupCopies::_backupPathForFile(const QString& path) const {
  return backupPathForFile(path, _root());
}

bool VLTBackupCopies::_backupFileAtPath(const QString& path) {
  // True means nothing blocks the caller, both when backups are off and when the path lies outside
  // a library.
  if (!_defaults.boolForKey(kVLTDefaultsBackupCopy)) return true;
  const auto backupPath = _backupPathForFile(path);
  if (!backupPath) return true;
  const fs::path copy = _VLTPath(*backupPath);
  // The root is cleaned the same way as the copy path, so the string-length test in
  // _VLTMakePrivateFolders lines up.
  std::error_code error = _VLTMakePrivateFolders(_VLTPath(QDir::cleanPath(VLTExpandTilde(_root()))), copy.parent_path());
  if (!error) error = VLTCopyFilePrivately(_VLTPath(path), copy);  // the newest copy wins
  if (error) {
    VLTLog(0, "[Backup] The backup copy could not be made: %s", error.message().c_str());
    return false;
  }
  return true;
}

void VLTBackupCopies::_restoreFileToPath(const QString& path) {
  if (!_defaults.boolForKey(kVLTDefaultsBackupCopy)) return;
  const auto backupPath = _backupPathForFile(path);
  if (!backupPath || !QFileInfo::exists(*backupPath)) return;

  // A copy is removed only when the files are identical; a difference or a read error leaves it in
  // place.
  const auto comparison = VLTCompareFiles(*backupPath, path);
  if (comparison.identical) {
    VLTLog(1, "Backup and restore file are the same");
    QFile::remove(*backupPath);
  } else if (comparison.firstDifference) {
    std::printf("Files differ at byte number %lu", *comparison.firstDifference);
    std::fflush(stdout);
    VLTLog(1, "Not removing backup file at %s because of issue. Please report",
           backupPath->toUtf8().constData());
  } else {
    // This branch is reached only when the files are not identical and no difference position was
    // found, which leaves readError set.
    std::puts(*comparison.readError);
  }
}
