// Where the tool gets the password: typed on the terminal without echo (twice when sealing, so
// a typing slip cannot lock a picture away), or the first line of standard input for scripts.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

// A password in memory, wiped when it goes.
class VLTToolSecret {
 public:
  explicit VLTToolSecret(std::string text) noexcept : _text(std::move(text)) {}
  VLTToolSecret(VLTToolSecret&& other) noexcept;
  VLTToolSecret& operator=(VLTToolSecret&&) = delete;
  VLTToolSecret(const VLTToolSecret&) = delete;
  ~VLTToolSecret();

  const char* c_str() const noexcept { return _text.c_str(); }

 private:
  std::string _text;
};

struct VLTToolPasswordRead {
  std::optional<VLTToolSecret> password;
  std::string error;  // why there is none
};

// The first line of `stream`, without its line end (LF or CR LF).
VLTToolPasswordRead VLTToolReadPasswordLine(std::FILE* stream);

// Asks on the controlling terminal with echo off; `confirm` asks a second time and compares.
VLTToolPasswordRead VLTToolAskPasswordOnTerminal(bool confirm);
