// Running the command-line tools the codec tests check their files with (ImageMagick, pngcheck,
// libtiff's tiffinfo and tiffdump). Tests skip themselves when a tool is missing.
#pragma once

#include <filesystem>
#include <string>

struct VLTToolRun {
  int status = -1;  // the exit status; -1 when the command could not run
  std::string output;  // standard output and standard error together
};

VLTToolRun VLTRunTool(const std::string& commandLine);
bool VLTHasTool(const std::string& name);
// The path quoted for the shell.
std::string VLTShellQuote(const std::filesystem::path& path);
