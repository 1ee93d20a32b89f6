/*
 * Reads vaultshot's own options from argv before Qt starts and supplies the help and version texts
 * they print. The first option recognised decides the request, and anything unrecognised is passed
 * over silently so Qt's options can follow.
 */
#include "VLTApplicationCommandLine.h"

#include <string_view>

VLTApplicationRequest VLTApplicationRequestOf(int argc, const char* const* argv) {
  // Starts at 1 to skip the program name; the first match wins, so "--version --help" gives
  // Version.
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Arguments after "--" are never read as options, so "-- --help" runs normally.
    if (argument == "--") break;
    if (argument == "-h" || argument == "--help") return VLTApplicationRequest::Help;
    if (argument == "--version") return VLTApplicationRequest::Version;
    if (argument == "--check-resources") return VLTApplicationRequest::CheckResources;
  }
  // No arguments, or only unrecognised ones, mean a normal run.
  return VLTApplicationRequest::Run;
}

const char* VLTApplicationUsageText() noexcept {
  return R"(Usage: vaultshot [OPTION]...

Hides photos of a photo library behind a password. Select photos or an album in the photo
library application, then encrypt them from Vaultshot's window: each picture file keeps its
format, header data and dimensions, but the picture is sealed under the password, the library's
thumbnails show the password hint, and the photos are tagged with the keyword "Vaultshot". The
same password restores them. Vaultshot speaks to the photo library application on the D-Bus
session bus, and offers to start it when it is not running.

Options:
  --check-resources   check, without a display, that the scripts, help pages, pictures
                      and image plugins Vaultshot reads at run time are installed; print
                      where they were looked for, then exit (status 1 when one is missing)
  -h, --help          show this text
  --version           show the version

Qt's own options (-platform NAME, -style NAME, ...) are accepted too.
)";
}

// VLT_VERSION must expand to a string literal, since it is joined to the other literals at compile
// time.
const char* VLTApplicationVersionText() noexcept { return "vaultshot " VLT_VERSION "\n"; }
