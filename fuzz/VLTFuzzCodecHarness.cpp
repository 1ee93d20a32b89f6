/*
 * Checks one fuzz input against a file codec's rules through one temporary file that lasts the
 * whole process. VLTFuzzCodecRun writes the input there for a decoding check, then again for a
 * seal, seal-again, wrong-password and right-password round trip. After each step the file's bytes
 * are compared with the expected ones through a shared scratch buffer. The file and both buffers
 * are function statics reused across inputs, and any broken rule aborts.
 */
#include "VLTFuzzCodecHarness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The round trip seals and restores with this password; kWrongPassword is the same with one
// character appended.
constexpr const char* kPassword = "fuzz";
constexpr const char* kWrongPassword = "fuzz?";

using Bytes = std::vector<std::uint8_t>;

void _VLTFuzzFail(const char* broken) {
  std::fprintf(stderr, "vlt fuzz: %s\n", broken);
  std::abort();
}

// One file per process, made once and rewritten for every input: no per-input create or delete.
class _VLTFuzzFile {
 public:
  explicit _VLTFuzzFile(const char* extension) {
    _path = (std::filesystem::temp_directory_path() / "vlt-fuzz-XXXXXX.").string() + extension;
    // mkstemps fills in the six X's and keeps the suffix, which is the dot plus the extension: for
    // "jpg" that is 3 + 1 = 4 characters.
    const int descriptor = mkstemps(_path.data(), static_cast<int>(std::string(extension).size() + 1));
    if (descriptor < 0) _VLTFuzzFail("cannot make the temporary file");
    close(descriptor);
  }
  // Runs only when the static object is destroyed at normal exit; an abort skips it and leaves the
  // file behind.
  ~_VLTFuzzFile() { unlink(_path.c_str()); }
  _VLTFuzzFile(const _VLTFuzzFile&) = delete;
  _VLTFuzzFile& operator=(const _VLTFuzzFile&) = delete;

  const char* path() const { return _path.c_str(); }

  void write(std::span<const std::uint8_t> bytes) const {
    // No O_CREAT: the file made by the constructor must still exist.
    const int descriptor = open(_path.c_str(), O_WRONLY | O_TRUNC);
    if (descriptor < 0) _VLTFuzzFail("cannot open the temporary file for writing");
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
      // A zero-byte write counts as a failure too, so the loop cannot spin forever.
      if (written <= 0) _VLTFuzzFail("cannot write the temporary file");
      done += static_cast<std::size_t>(written);
    }
    close(descriptor);
  }

  // The file's bytes into `out`, reusing its buffer.
  void read(Bytes& out) const {
    const int descriptor = open(_path.c_str(), O_RDONLY);
    struct stat status {};
    if (descriptor < 0 || fstat(descriptor, &status) != 0) _VLTFuzzFail("cannot read the temporary file");
    // The size comes from fstat; if the file shrinks during the loop, read returns 0 and the run
    // aborts.
    out.resize(static_cast<std::size_t>(status.st_size));
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t got = ::read(descriptor, out.data() + done, out.size() - done);
      if (got <= 0) _VLTFuzzFail("cannot read the temporary file");
      done += static_cast<std::size_t>(got);
    }
    close(descriptor);
  }

  bool holds(std::span<const std::uint8_t> expected, Bytes& scratch) const {
    read(scratch);
    // The four-iterator std::equal also compares lengths, so a file that only grew or shrank
    // counts as changed.
    return std::equal(scratch.begin(), scratch.end(), expected.begin(), expected.end());
  }

 private:
  std::string _path;
};

// With VLT_FUZZ_KEEP_SEALED=<file>, the sealed file is copied there: how scripts/make-fuzz-seeds.sh
// makes sealed seeds that unseal under the fuzz build's key derivation.
void _VLTKeepSealed(const Bytes& sealed) {
  // Looked up once per process.
  static const char* path = std::getenv("VLT_FUZZ_KEEP_SEALED");
  if (!path) return;
  if (FILE* out = std::fopen(path, "wb")) {
    std::fwrite(sealed.data(), 1, sealed.size(), out);
    std::fclose(out);
  }
}

void _VLTCheckDecoding(const VLTFuzzCodec& codec, const _VLTFuzzFile& file,
                       std::span<const std::uint8_t> input, Bytes& scratch) {
  file.write(input);
  // Only a refused decoding must leave the file alone; an accepted one may rewrite it.
  if (codec.decode(file.path(), kPassword) != kVLTResultOK && !file.holds(input, scratch))
    _VLTFuzzFail("a refused decoding changed the file");
}

void _VLTCheckRoundTrip(const VLTFuzzCodec& codec, const _VLTFuzzFile& file,
                        std::span<const std::uint8_t> input, Bytes& sealed, Bytes& scratch) {
  file.write(input);
  if (codec.encode(file.path(), kPassword) != kVLTResultOK) {
    if (!file.holds(input, scratch)) _VLTFuzzFail("a refused encoding changed the file");
    return;
  }
  file.read(sealed);
  _VLTKeepSealed(sealed);
  // After a successful seal, the file holds the sealed bytes.
  if (codec.encode(file.path(), kPassword) == kVLTResultOK) _VLTFuzzFail("a sealed file was sealed again");
  if (!file.holds(sealed, scratch)) _VLTFuzzFail("refusing to seal a sealed file changed it");
  if (codec.decode(file.path(), kWrongPassword) != kVLTResultOK && !file.holds(sealed, scratch))
    _VLTFuzzFail("a decoding with the wrong password changed the file");
  // Should the wrong password ever pass (a checksum collision), the file is no longer the sealed one.
  if (!file.holds(sealed, scratch)) return;
  if (codec.decode(file.path(), kPassword) != kVLTResultOK) _VLTFuzzFail("an accepted file did not decode");
  if (!file.holds(input, scratch)) _VLTFuzzFail("sealing and restoring did not give the input back");
}

}  // namespace

int VLTFuzzCodecRun(const VLTFuzzCodec& codec, const std::uint8_t* data, std::size_t size) {
  // Made on the first call with that codec's extension; later calls reuse it whatever codec they
  // pass.
  static const _VLTFuzzFile file(codec.extension);
  static Bytes sealed;
  static Bytes scratch;
  const std::span<const std::uint8_t> input(data, size);
  _VLTCheckDecoding(codec, file, input, scratch);
  _VLTCheckRoundTrip(codec, file, input, sealed, scratch);
  return 0;
}
