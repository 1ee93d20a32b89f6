#include "VLTLog.h"
#include "VLTLogTesting.h"
#include "VLTFolderPaths.h"

#include <clocale>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <locale.h>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kVersion = "1.0";
constexpr int kHistorySize = 1;  // shown in the header only; nothing is rotated
constexpr const char* kFolderName = "Vaultshot";
constexpr const char* kFileName = "Vaultshot.log";

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Process-wide, unguarded: every caller runs on the main thread.
struct LogState {
  std::unique_ptr<std::FILE, FileCloser> file;
  std::vector<char> line;  // grows to the largest record, never shrinks
};

LogState& _VLTLogState() {
  static LogState state;
  return state;
}

// The user's Logs folder, created when missing; empty when it cannot be had.
std::filesystem::path _VLTLogsFolder() {
  const auto folder = VLTLogsFolderPath();
  if (folder.empty()) return {};
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return error ? std::filesystem::path{} : folder;
}

// Short date and short time in the user's locale.
std::string _VLTNowForHeader() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[128] = {};
  locale_t userLocale = newlocale(LC_TIME_MASK, "", nullptr);
  if (!userLocale) userLocale = newlocale(LC_TIME_MASK, "C", nullptr);
  if (userLocale) {
    strftime_l(text, sizeof text, "%x %H:%M", &local, userLocale);
    freelocale(userLocale);
  }
  return text;
}

// Copies `message` as UTF-8 into `out`, each byte of an invalid sequence becoming '?'.
// Returns the number of bytes written; never more than message.size().
std::size_t _VLTCopyAsUTF8(std::string_view message, char* out) {
  std::size_t written = 0;
  std::size_t i = 0;
  while (i < message.size()) {
    const auto lead = static_cast<unsigned char>(message[i]);
    std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                       : (lead >> 3) == 0x1E ? 4 : 0;
    bool valid = length != 0 && i + length <= message.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(message[i + k]) & 0xC0) == 0x80;
    if (valid) {
      for (std::size_t k = 0; k < length; ++k) out[written++] = message[i + k];
      i += length;
    } else {
      out[written++] = '?';
      ++i;
    }
  }
  return written;
}

// A record is the message, a line feed and a zero byte; written and flushed at once so the
// file is complete up to the last message even if the process dies.
void _VLTWriteRecord(LogState& state, std::string_view message) {
  const std::size_t needed = message.size() + 2;
  if (needed > state.line.size()) state.line.resize(needed);
  const std::size_t length = _VLTCopyAsUTF8(message, state.line.data());
  state.line[length] = '\n';
  state.line[length + 1] = '\0';
  std::fwrite(state.line.data(), 1, length + 2, state.file.get());
  std::fflush(state.file.get());
}

bool _VLTLogEnsureLogFileSetUp() {
  LogState& state = _VLTLogState();
  if (state.file) return true;
  const auto logs = _VLTLogsFolder();
  if (logs.empty()) return false;
  const auto folder = logs / kFolderName;
  std::error_code error;
  std::filesystem::create_directory(folder, error);
  if (error) return false;
  const auto path = folder / kFileName;
  // The log names photos that failed: the user's alone, as the history is.
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (descriptor < 0) return false;
  (void)::fchmod(descriptor, 0600);  // a log an older version made readable to all
  state.file.reset(::fdopen(descriptor, "a"));
  if (!state.file) {
    ::close(descriptor);
    return false;
  }

  char header[256];
  std::snprintf(header, sizeof header,
                "\n==== [VLT Starting session at %s (Version %s)] ====\n"
                "==== Log Level is %d, History Size is %d ====",
                _VLTNowForHeader().c_str(), kVersion, kVLTLogLevel, kHistorySize);
  _VLTWriteRecord(state, header);
  return true;
}

bool _VLTFormat(std::string& out, const char* format, va_list arguments) {
  va_list measuring;
  va_copy(measuring, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  if (length < 0) return false;
  out.resize(static_cast<std::size_t>(length) + 1);
  std::vsnprintf(out.data(), out.size(), format, arguments);
  out.resize(static_cast<std::size_t>(length));
  return true;
}

}  // namespace

void VLTLog(std::int32_t level, const char* format, ...) noexcept {
  if (!VLTLogIsEnabled(level) || !format) return;
  try {
    const bool toFile = _VLTLogEnsureLogFileSetUp();
    std::string message;
    va_list arguments;
    va_start(arguments, format);
    const bool formatted = _VLTFormat(message, format, arguments);
    va_end(arguments);
    if (!formatted) return;
    if (toFile) {
      _VLTWriteRecord(_VLTLogState(), message);
    } else {
      std::fprintf(stderr, "%s\n", message.c_str());
    }
  } catch (...) {
    // Out of memory while logging: the message is dropped, the caller goes on.
  }
}

std::string VLTLogDescribeBytes(std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kShown = 32;
  std::string text = "<" + std::to_string(bytes.size()) + " bytes:";
  char hex[4];
  for (std::size_t i = 0; i < bytes.size() && i < kShown; ++i) {
    std::snprintf(hex, sizeof hex, " %02x", bytes[i]);
    text += hex;
  }
  text += bytes.size() > kShown ? " ...>" : ">";
  return text;
}

void _VLTLogCloseForTesting() noexcept { _VLTLogState().file.reset(); }

std::size_t _VLTLogLineBufferCapacityForTesting() noexcept { return _VLTLogState().line.size(); }
