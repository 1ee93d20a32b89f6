/*
 * Checks a torture library after a run. Every photo file is read: files still equal to their first
 * bytes are clear, and the others are unsealed as copies in one tool run. Files that come back
 * exactly are sealed, and the rest are lost. The history file must still parse as a list. The
 * temporary folders are then searched for clear copies of sealed files.
 */
#include "VLTTortureInspection.h"

#include "VLTFileServices.h"
#include "VLTPropertyList.h"

#include <QProcess>
#include <QString>
#include <set>

namespace fs = std::filesystem;

namespace {

QString _q(const fs::path& path) { return QString::fromStdString(path.string()); }

// Unseals copies of the files with the tool, as a user would, and answers which of them came
// back as their clear bytes.
std::set<fs::path> _restorableWithTheTool(const std::vector<fs::path>& files, const VLTTortureSetting& setting,
                                          std::vector<std::string>& faults) {
  std::error_code ignored;
  // The scratch folder is emptied on every call, so copies from an earlier inspection cannot
  // count.
  fs::remove_all(setting.scratch, ignored);
  fs::create_directories(setting.scratch);
  QStringList arguments{QStringLiteral("unseal"), QStringLiteral("--password-stdin")};
  std::map<fs::path, fs::path> copies;
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The index prefix keeps copies apart when two photo files share a file name.
    const fs::path copy = setting.scratch / (std::to_string(i) + "-" + files[i].filename().string());
    fs::copy_file(files[i], copy);
    copies[files[i]] = copy;
    arguments.append(_q(copy));
  }
  std::set<fs::path> restorable;
  // Even with no files, the scratch folder has been reset before this return.
  if (files.empty()) return restorable;
  QProcess tool;
  tool.start(QStringLiteral(VLT_TOOL_PROGRAM), arguments);
  tool.write((setting.password + "\n").c_str());
  tool.closeWriteChannel();
  if (!tool.waitForFinished(120000)) {
    faults.push_back("vaultshot-tool did not finish");
    tool.kill();
    tool.waitForFinished();
  }
  // A copy counts only if, after the tool has run or been killed, it holds exactly the clear
  // bytes. clearFiles must hold every file passed in.
  for (const auto& [file, copy] : copies) {
    const auto restored = VLTReadFileContents(copy);
    if (restored && *restored == setting.clearFiles.at(file)) restorable.insert(file);
  }
  return restorable;
}

void _checkHistory(const VLTTortureSetting& setting, VLTTortureReport& report) {
  if (!fs::exists(setting.historyFile)) return;  // no run has written one yet
  const auto root = VLTPropertyListRead(_q(setting.historyFile));
  if (!root || root->typeId() != QMetaType::QVariantList) {
    ++report.badHistory;
    report.faults.push_back("the history file no longer reads as a list");
  }
}

// Any file in a temporary folder (or left in the library beside its files) that holds the
// clear bytes of a file that is sealed now.
void _checkForClearCopies(const VLTTortureSetting& setting, bool restoring, VLTTortureReport& report) {
  std::map<std::size_t, std::vector<fs::path>> byLength;
  // Only files of the same length as some sealed file are read. Every sealed file needs an entry
  // in report.states, so the states have to be filled before this runs.
  for (const auto& [file, bytes] : setting.clearFiles)
    if (report.states.at(file) == VLTTortureFileState::sealed) byLength[bytes.size()].push_back(file);
  if (byLength.empty()) return;
  for (const auto& folder : setting.temporaryFolders) {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
      // The photo files themselves are skipped, since a clear one legitimately holds its own
      // bytes.
      if (!it->is_regular_file() || setting.clearFiles.contains(it->path())) continue;
      const auto candidates = byLength.find(it->file_size());
      if (candidates == byLength.end()) continue;
      const auto bytes = VLTReadFileContents(it->path());
      for (const auto& file : candidates->second) {
        if (!bytes || *bytes != setting.clearFiles.at(file)) continue;
        // A copy counts as a pending restore only inside a ".vaultshot-" folder or under the name
        // "working". One file that matches several sealed files of equal length is counted once
        // per match.
        const bool restoredCopy = it->path().parent_path().filename().string().starts_with(".vaultshot-") ||
                                  it->path().filename() == "working";  // beside a thumbnail
        if (restoring && restoredCopy) {
          ++report.pendingRestores;
        } else {
          ++report.leakedCopies;
          report.faults.push_back("clear copy of sealed " + file.string() + " at " + it->path().string());
        }
      }
    }
  }
}

}  // namespace

VLTTortureReport VLTInspectTortureLibrary(const VLTTortureSetting& setting, bool restoring) {
  VLTTortureReport report;
  std::vector<fs::path> changed;
  for (const auto& photo : setting.library.photos) {
    ++report.photosChecked;
    for (const auto& file : photo.files()) {
      ++report.filesChecked;
      const auto bytes = VLTReadFileContents(file);
      if (!bytes) {
        report.states[file] = VLTTortureFileState::lost;
        ++report.lostFiles;
        report.faults.push_back("missing " + file.string());
      } else if (*bytes == setting.clearFiles.at(file)) {
        report.states[file] = VLTTortureFileState::clear;
      } else {
        changed.push_back(file);
      }
    }
  }
  // All changed files go through the tool in a single run, and a tool timeout is logged as a fault
  // here.
  const auto restorable = _restorableWithTheTool(changed, setting, report.faults);
  for (const auto& file : changed) {
    if (restorable.contains(file)) {
      report.states[file] = VLTTortureFileState::sealed;
    } else {
      report.states[file] = VLTTortureFileState::lost;
      ++report.lostFiles;
      report.faults.push_back("neither clear nor restorable: " + file.string());
    }
  }
  // The copy search relies on states being set for every file, so it has to follow classification.
  _checkHistory(setting, report);
  _checkForClearCopies(setting, restoring, report);
  return report;
}
