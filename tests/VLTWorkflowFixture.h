// The fixture of the workflow tests: each test on its own bus, with the sample library served by
// the real photo library application: Sunset (JPEG with an edited version), Harbour (PNG),
// Meadow (TIFF), Portrait (JPEG with two face thumbnails), Receipt (in the trash); the album
// "Holidays" holds Sunset, Harbour and Portrait.
#pragma once

#include "IPLibrary.h"
#include "VLTLogManager.h"
#include "VLTScriptingBridge.h"
#include "VLTStandinProcess.h"
#include "VLTTestSecret.h"
#include "VLTTestSupport.h"
#include "VLTUserDefaults.h"
#include "VLTWorkspace.h"
#include "VLTiPhotoCommunicator.h"

#include <QDir>
#include <algorithm>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <map>
#include <string_view>
#include <sys/ioctl.h>
#include <unistd.h>

namespace vlt_workflow_test {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
inline constexpr const char* kPassword = "pässwörd 1";

inline QString q(const fs::path& path) { return QString::fromStdString(path.string()); }

inline bool contains(const Bytes& bytes, const std::string& what) {
  return std::search(bytes.begin(), bytes.end(), what.begin(), what.end()) != bytes.end();
}

// Everything a photo is made of on disk, to compare before and after.
struct PhotoFiles {
  fs::path original, image, thumbnail;
  std::vector<fs::path> faces;
  std::map<fs::path, Bytes> snapshot() const {
    std::map<fs::path, Bytes> bytes;
    for (const auto& path : {original, image, thumbnail}) bytes[path] = VLTReadFileBytes(path);
    for (const auto& face : faces) bytes[face] = VLTReadFileBytes(face);
    return bytes;
  }
};

class VLTWorkflowTest : public testing::Test {
 protected:
  void SetUp() override {
    VLTEnsureQtApplication();
    // A temporary folder of this test's own: runs of other tests must not be counted.
    fs::create_directories(_dir / "tmp");
    setenv("TMPDIR", (_dir / "tmp").c_str(), 1);
    _defaults = std::make_unique<VLTUserDefaults>(q(_dir / "defaults.ini"));
    _defaults->setObject(kVLTDefaultsBackupCopy, true);
    _defaults->setObject(kVLTDefaultsBackupCopyPath, q(_dir / "Backups"));
    VLTLogManager::sharedLogger().clearLog();
    QDir().mkpath(q(_dir / "Pictures"));
    const auto made = VLTRunStandin({QStringLiteral("--create-sample"), q(_dir / "Pictures")});
    ASSERT_EQ(made.exitCode, 0) << made.errorOutput.toStdString();
    _standin = std::make_unique<VLTStandinInstance>(q(_dir / "Pictures"));
    ASSERT_TRUE(_standin->isServing());
    _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
  }

  VLTSBApplication& app() { return _communicator->application(); }

  // Quits the library application, changes its library while nothing else has it open, and
  // starts the application (and a communicator) again.
  void changeLibrary(const std::function<void(IPLibrary&)>& change) {
    ASSERT_TRUE(_standin->quitAndWait());
    _standin.reset();
    {
      QString error;
      auto library = IPLibrary::openOrCreate(q(_dir / "Pictures"), &error);
      ASSERT_TRUE(library) << error.toStdString();
      change(*library);
    }
    _standin = std::make_unique<VLTStandinInstance>(q(_dir / "Pictures"));
    ASSERT_TRUE(_standin->isServing());
    _communicator = std::make_unique<VLTiPhotoCommunicator>(VLTWorkspace::sharedWorkspace(), *_defaults);
  }

  // Gives the selected photos the marker keyword as the library's own keyword panel would.
  void tagSelection() {
    ASSERT_EQ(_communicator->_iPhotoUpdateKeywordForOperation(kVLTOperationEncrypt), 0);
    _communicator->setNeedsRelaunchForUpdate(false);
  }

  int photoNamed(const QString& name) {
    for (int id = 1; id <= 10; ++id) {
      const auto value = app().propertyOf({kVLTScriptingClassPhoto, id}, QStringLiteral("name"));
      if (value && value->toString().startsWith(name)) return id;
    }
    ADD_FAILURE() << "no photo " << name.toStdString();
    return 0;
  }

  PhotoFiles filesOf(int id) {
    const VLTScriptingObject photo{kVLTScriptingClassPhoto, id};
    PhotoFiles files{app().propertyOf(photo, QStringLiteral("opth"))->toString().toStdString(),
                     app().propertyOf(photo, QStringLiteral("imagePath"))->toString().toStdString(),
                     app().propertyOf(photo, QStringLiteral("itpt"))->toString().toStdString(),
                     {}};
    for (int i = 0;; ++i) {
      const fs::path face = files.thumbnail.parent_path() /
                            (files.thumbnail.stem().string() + "_face" + std::to_string(i) + files.thumbnail.extension().string());
      if (!fs::exists(face)) break;
      files.faces.push_back(face);
    }
    return files;
  }

  QString nameOf(int id) { return app().propertyOf({kVLTScriptingClassPhoto, id}, QStringLiteral("name"))->toString(); }

  bool hasKeyword(int id) {
    return app().propertyOf({kVLTScriptingClassPhoto, id}, QStringLiteral("keywords"))->toStringList().contains(kVLTMarkerKeyword);
  }

  void selectPhotos(const QList<int>& ids) {
    IPObjectSpecifierList objects;
    for (int id : ids) objects.append(IPObjectSpecifier{kVLTScriptingClassPhoto, id});
    _standin->proxy().SetSelection(objects).waitForFinished();
  }

  std::int32_t encrypt(std::string_view password = kPassword, const QString& hint = QStringLiteral("pet")) {
    _error = {};
    return _communicator->doEncryptCurrentSelectionWithPassword(VLTTestSecret(password), hint, &_error);
  }
  std::int32_t decrypt(std::string_view password = kPassword) {
    _error = {};
    return _communicator->doDecryptCurrentSelectionWithPassword(VLTTestSecret(password), &_error);
  }

  fs::path backupOf(const fs::path& file) {
    const std::string text = file.string();
    return _dir / "Backups" / text.substr(text.find("iPhoto Library/"));
  }

  // Working folders a run makes for its copies (in this test's temporary folder or in the
  // library); none may be left.
  static int leftoverTemporaries(const fs::path& root) {
    int found = 0;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error))
      if (it->path().filename().string().starts_with(".vaultshot-")) ++found;
    return found;
  }

  VLTTestTempDir _dir;
  std::unique_ptr<VLTUserDefaults> _defaults;
  std::unique_ptr<VLTStandinInstance> _standin;
  std::unique_ptr<VLTiPhotoCommunicator> _communicator;
  VLTError _error;
};

// Makes a file or folder immutable for its lifetime, which even root cannot write through;
// `active()` is false where the file system keeps no such flag (the caller then skips).
class ImmutableFlag {
 public:
  explicit ImmutableFlag(const fs::path& path) : _descriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK)) {
    if (_descriptor < 0 || ::ioctl(_descriptor, FS_IOC_GETFLAGS, &_flags) != 0) return;
    const int immutable = _flags | FS_IMMUTABLE_FL;
    _active = ::ioctl(_descriptor, FS_IOC_SETFLAGS, &immutable) == 0;
  }
  ~ImmutableFlag() {
    if (_active) ::ioctl(_descriptor, FS_IOC_SETFLAGS, &_flags);
    if (_descriptor >= 0) ::close(_descriptor);
  }
  ImmutableFlag(const ImmutableFlag&) = delete;
  ImmutableFlag& operator=(const ImmutableFlag&) = delete;
  bool active() const { return _active; }

 private:
  int _descriptor;
  int _flags = 0;
  bool _active = false;
};

}  // namespace vlt_workflow_test
