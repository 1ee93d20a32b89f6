#include "VLTToolPassword.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Longer lines are no password anyone typed; stops an endless stream from filling memory.
constexpr std::size_t kLongestPassword = 4096;

void _VLTWipe(std::string& text) noexcept {
  if (!text.empty()) OPENSSL_cleanse(text.data(), text.size());
  text.clear();
}

// Checks what was read; wipes it when refused.
VLTToolPasswordRead _VLTAccept(std::string& line, bool complete) {
  VLTToolPasswordRead read;
  if (!complete) read.error = "the password is longer than 4096 bytes";
  else if (line.empty()) read.error = "the password is empty";
  else if (line.find('\0') != std::string::npos) read.error = "the password contains a zero byte";
  if (!read.error.empty()) {
    _VLTWipe(line);
    return read;
  }
  read.password.emplace(std::move(line));
  return read;
}

// Reads up to a line feed; false when the line is too long. A final CR is dropped.
template <typename ReadByte>
bool _VLTReadLine(ReadByte readByte, std::string& line) {
  line.reserve(kLongestPassword + 1);  // no reallocation leaves copies behind
  int byte;
  while ((byte = readByte()) >= 0 && byte != '\n') {
    if (line.size() == kLongestPassword) return false;
    line.push_back(static_cast<char>(byte));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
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

bool _VLTAsk(int terminal, const char* prompt, std::string& line) {
  // Echo goes off before the prompt shows, so nothing typed after the prompt is ever echoed.
  _VLTTerminalWithoutEcho quiet(terminal);
  (void)!::write(terminal, prompt, std::strlen(prompt));
  return _VLTReadLine(
      [terminal]() -> int {
        unsigned char byte;
        ssize_t got;
        while ((got = ::read(terminal, &byte, 1)) < 0 && errno == EINTR) {
        }
        return got == 1 ? byte : -1;
      },
      line);
}

}  // namespace

VLTToolSecret::VLTToolSecret(VLTToolSecret&& other) noexcept : _text(std::move(other._text)) {
  _VLTWipe(other._text);
}

VLTToolSecret::~VLTToolSecret() { _VLTWipe(_text); }

VLTToolPasswordRead VLTToolReadPasswordLine(std::FILE* stream) {
  std::string line;
  const bool complete = _VLTReadLine([stream] { return std::fgetc(stream); }, line);
  return _VLTAccept(line, complete);
}

VLTToolPasswordRead VLTToolAskPasswordOnTerminal(bool confirm) {
  const int terminal = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) {
    VLTToolPasswordRead read;
    read.error = "there is no terminal to ask for the password on; use --password-stdin";
    return read;
  }
  std::string first;
  std::string second;
  bool complete = _VLTAsk(terminal, "Password: ", first);
  if (complete && confirm && !first.empty()) {
    complete = _VLTAsk(terminal, "Password again: ", second);
    if (complete && first != second) {
      _VLTWipe(first);
      _VLTWipe(second);
      ::close(terminal);
      VLTToolPasswordRead read;
      read.error = "the two passwords differ";
      return read;
    }
  }
  _VLTWipe(second);
  ::close(terminal);
  return _VLTAccept(first, complete);
}
