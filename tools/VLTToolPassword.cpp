#include "VLTToolPassword.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <termios.h>
#include <unistd.h>

namespace {

// Checks what was read; wipes it when refused.
VLTToolPasswordRead _VLTAccept(VLTSecret& line, bool complete) {
  VLTToolPasswordRead read;
  if (!complete) read.error = "the password is longer than 4096 bytes";
  else if (line.empty()) read.error = "the password is empty";
  else if (std::memchr(line.c_str(), '\0', line.size())) read.error = "the password contains a zero byte";
  if (!read.error.empty()) {
    line.clear();
    return read;
  }
  read.password.emplace(std::move(line));
  return read;
}

// One byte, -1 at the end of input, or -2 on an error (errno tells it).
int _VLTReadByte(int descriptor) {
  unsigned char byte;
  ssize_t got;
  while ((got = ::read(descriptor, &byte, 1)) < 0 && errno == EINTR) {
  }
  if (got < 0) return -2;
  return got == 1 ? byte : -1;
}

// Reads up to a line feed or the end of input; a CR just before either is no part of the
// password. False, with the rest of the line unread, when the line is longer than a secret
// holds. `readError` gets errno when reading failed (a folder, a descriptor open for writing).
bool _VLTReadLine(int descriptor, VLTSecret& line, int* readError = nullptr) {
  bool heldBackCR = false;  // kept out until the next byte shows whether it ends the line
  int byte;
  while ((byte = _VLTReadByte(descriptor)) >= 0 && byte != '\n') {
    if (heldBackCR && !line.append('\r')) return false;
    heldBackCR = byte == '\r';
    if (!heldBackCR && !line.append(static_cast<char>(byte))) return false;
  }
  if (byte == -2 && readError) *readError = errno;
  return true;
}

// The terminal whose echo is off, so that a signal can turn it back on before the tool ends.
int gTerminal = -1;
termios gSavedTerminal{};

void _VLTRestoreTerminalAndDie(int signalNumber) {
  ::tcsetattr(gTerminal, TCSAFLUSH, &gSavedTerminal);
  (void)!::write(gTerminal, "\n", 1);
  std::signal(signalNumber, SIG_DFL);
  std::raise(signalNumber);
}

class _VLTTerminalWithoutEcho {
 public:
  explicit _VLTTerminalWithoutEcho(int terminal) : _terminal(terminal) {
    if (::tcgetattr(terminal, &gSavedTerminal) != 0) return;
    gTerminal = terminal;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP})
      std::signal(signalNumber, _VLTRestoreTerminalAndDie);
    termios quiet = gSavedTerminal;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    quiet.c_lflag |= ECHONL;
    _active = ::tcsetattr(terminal, TCSAFLUSH, &quiet) == 0;
  }
  ~_VLTTerminalWithoutEcho() {
    if (gTerminal < 0) return;
    if (_active) ::tcsetattr(_terminal, TCSAFLUSH, &gSavedTerminal);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP}) std::signal(signalNumber, SIG_DFL);
    gTerminal = -1;
  }
  _VLTTerminalWithoutEcho(const _VLTTerminalWithoutEcho&) = delete;
  _VLTTerminalWithoutEcho& operator=(const _VLTTerminalWithoutEcho&) = delete;

 private:
  int _terminal;
  bool _active = false;
};

bool _VLTAsk(int terminal, const char* prompt, VLTSecret& line) {
  // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed.
  _VLTTerminalWithoutEcho quiet(terminal);
  (void)!::write(terminal, prompt, std::strlen(prompt));
  return _VLTReadLine(terminal, line);
}

}  // namespace

VLTToolPasswordRead VLTToolReadPasswordLine(int descriptor) {
  VLTSecret line;
  int readError = 0;
  const bool complete = _VLTReadLine(descriptor, line, &readError);
  if (readError != 0) {
    line.clear();
    VLTToolPasswordRead read;
    read.error = std::string("the password cannot be read: ") + std::strerror(readError);
    return read;
  }
  return _VLTAccept(line, complete);
}

VLTToolPasswordRead VLTToolReadPasswordFromDescriptor(int descriptor) {
  if (::fcntl(descriptor, F_GETFD) < 0) {
    VLTToolPasswordRead read;
    read.error = "--password-fd " + std::to_string(descriptor) + ": no such open file descriptor";
    return read;
  }
  return VLTToolReadPasswordLine(descriptor);
}

VLTToolPasswordRead VLTToolReadPasswordFile(const std::filesystem::path& file) {
  const int descriptor = ::open(file.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) {
    VLTToolPasswordRead read;
    read.error = "the password file cannot be opened: " + std::string(std::strerror(errno));
    return read;
  }
  auto read = VLTToolReadPasswordLine(descriptor);
  ::close(descriptor);
  return read;
}

VLTToolPasswordRead VLTToolAskPasswordOnTerminal(bool confirm) {
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    VLTToolPasswordRead read;
    read.error = "there is no terminal to ask for the password on; use --password-stdin, --password-file or --password-fd";
    return read;
  }
  // A typing slip in either answer is the likely cause of a mismatch: both are asked again.
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    VLTSecret first;
    bool complete = _VLTAsk(terminal, "Password: ", first);
    if (complete && confirm && !first.empty()) {
      VLTSecret second;  // wiped when it goes
      complete = _VLTAsk(terminal, "Password again: ", second);
      if (complete && !first.matches(second)) {
        if (attempt < kAttempts) {
          constexpr std::string_view retry = "The passwords differ; type them again.\n";
          (void)!::write(terminal, retry.data(), retry.size());
          continue;
        }
        ::close(terminal);
        VLTToolPasswordRead read;
        read.error = "the two passwords differed " + std::to_string(kAttempts) + " times; nothing was done";
        return read;
      }
    }
    ::close(terminal);
    return _VLTAccept(first, complete);
  }
}
