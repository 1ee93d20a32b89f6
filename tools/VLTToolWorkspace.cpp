#include "VLTToolWorkspace.h"

#include "VLTFileServices.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

namespace fs = std::filesystem;

namespace {

fs::path _VLTFolderOf(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

}  // namespace

std::error_code VLTToolReplaceFile(const fs::path& target, const fs::path& result) {
  if (::rename(result.c_str(), target.c_str()) != 0) return {errno, std::generic_category()};
  // The file has its new content; a folder that cannot be flushed does not undo it.
  (void)VLTSyncFile(_VLTFolderOf(target));
  return {};
}

std::error_code VLTToolMoveToNewFile(const fs::path& result, const fs::path& destination) {
  if (::renameat2(AT_FDCWD, result.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0)
    return {errno, std::generic_category()};
  (void)VLTSyncFile(_VLTFolderOf(destination));
  return {};
}
