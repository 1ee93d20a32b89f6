#include "VLTToolWorkspace.h"

#include "VLTFileServices.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>

namespace fs = std::filesystem;

namespace {

fs::path _VLTFolderOf(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

}  // namespace

std::unique_ptr<VLTToolWorkspace> VLTToolWorkspace::createIn(const fs::path& folder, std::error_code& error) {
  std::string pattern = (folder / ".vaultshot-tool-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) {
    error = {errno, std::generic_category()};
    return nullptr;
  }
  error.clear();
  return std::unique_ptr<VLTToolWorkspace>(new VLTToolWorkspace(pattern));
}

VLTToolWorkspace::~VLTToolWorkspace() {
  std::error_code ignored;
  fs::remove_all(_folder, ignored);
}

std::error_code VLTToolReplaceFile(const fs::path& target, const fs::path& result) {
  if (auto error = VLTExchangeFiles(target, result)) return error;
  (void)VLTDeleteFile(result);
  // The exchange is done; a folder that cannot be flushed does not undo it.
  (void)VLTSyncFile(_VLTFolderOf(target));
  return {};
}

std::error_code VLTToolMoveToNewFile(const fs::path& result, const fs::path& destination) {
  if (::renameat2(AT_FDCWD, result.c_str(), AT_FDCWD, destination.c_str(), RENAME_NOREPLACE) != 0)
    return {errno, std::generic_category()};
  (void)VLTSyncFile(_VLTFolderOf(destination));
  return {};
}
