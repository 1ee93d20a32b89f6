// vaultshot's own options, read before Qt starts so that --help and --version answer without a
// display. Everything else on the command line is left to Qt (-platform, -style, ...).
#pragma once

enum class VLTApplicationRequest { Run, Help, Version, CheckResources };

VLTApplicationRequest VLTApplicationRequestOf(int argc, const char* const* argv);

// The text --help prints; the manual page is made from it too.
const char* VLTApplicationUsageText() noexcept;

// The line --version prints.
const char* VLTApplicationVersionText() noexcept;
