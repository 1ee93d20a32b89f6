// The command line of vaultshot-tool: a command, options and the files to work on. Passwords
// are never taken from the command line, where other users and the shell history see them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

enum class VLTToolCommand { Seal, Unseal, Inspect, Help, Version };

enum class VLTToolPasswordSource { Terminal, StandardInput, File, Descriptor };

enum class VLTToolVerbosity { Quiet, Normal, Verbose };

struct VLTToolOptions {
  VLTToolCommand command = VLTToolCommand::Help;
  std::vector<std::filesystem::path> files;
  std::optional<std::filesystem::path> output;  // one file only
  bool thumbnail = false;                       // seal as a thumbnail cover
  std::optional<std::string> hint;              // shown on the thumbnail cover
  VLTToolPasswordSource passwordSource = VLTToolPasswordSource::Terminal;
  std::filesystem::path passwordFile;  // for VLTToolPasswordSource::File
  int passwordDescriptor = -1;         // for VLTToolPasswordSource::Descriptor
  VLTToolVerbosity verbosity = VLTToolVerbosity::Normal;
};

// Either the options or why the command line is not usable.
struct VLTToolParsedArguments {
  std::optional<VLTToolOptions> options;
  std::string error;
};

VLTToolParsedArguments VLTToolParseArguments(const std::vector<std::string>& arguments);

// The text --help prints; the manual page is made from it too.
const char* VLTToolUsageText() noexcept;

// The line --version prints.
const char* VLTToolVersionText() noexcept;
