// Where the tool gets the password: typed on the terminal without echo (twice when sealing, so
// a typing slip cannot lock a picture away), or the first line of standard input, a file or an
// inherited descriptor for scripts. All read straight from a descriptor a byte at a time into the secret: no buffer of the C
// library keeps a copy, and nothing after the password's line is consumed.
#pragma once

#include "VLTSecret.h"

#include <filesystem>
#include <optional>
#include <string>

struct VLTToolPasswordRead {
  std::optional<VLTSecret> password;
  std::string error;  // why there is none
};

// The first line of `descriptor`, without its line end (LF or CR LF).
VLTToolPasswordRead VLTToolReadPasswordLine(int descriptor);

// The first line of an inherited descriptor, which must be open; it is left open.
VLTToolPasswordRead VLTToolReadPasswordFromDescriptor(int descriptor);

// The first line of `file`.
VLTToolPasswordRead VLTToolReadPasswordFile(const std::filesystem::path& file);

// Asks on the controlling terminal with echo off; `confirm` asks a second time and compares, and
// asks both again (three times in all) when they differ.
VLTToolPasswordRead VLTToolAskPasswordOnTerminal(bool confirm);
