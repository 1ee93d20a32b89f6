// vaultshot-tool run as a separate process, as a user runs it: a private temporary folder, no
// controlling terminal, the password on standard input.
#pragma once

#include <QProcess>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

inline constexpr const char* kPassword = "tool secret";

struct ToolRun {
  int status = -1;  // the exit status; -1 when the tool did not end normally
  std::string out;
  std::string err;
};

// Extra environment for one run; TMPDIR names the tool's temporary folder.
using ToolEnvironment = std::map<std::string, std::string>;

// The tool's temporary folder: private to this program, so that what it leaves there can be
// seen, and other test programs looking at the system's temporary folder never see its copies.
const std::filesystem::path& toolTemporaryFolder();
// Its runtime folder (XDG_RUNTIME_DIR), private to this program too.
const std::filesystem::path& runtimeFolder();

// Starts the tool, `input` on its standard input; nothing when it does not start.
// `workingFolder`, when given, is the tool's current folder.
std::unique_ptr<QProcess> startTool(const std::vector<std::string>& arguments, const std::string& input = {},
                                    const ToolEnvironment& extra = {},
                                    const std::filesystem::path& workingFolder = {});
// Waits for the tool started by startTool and gathers what it wrote.
ToolRun finishTool(QProcess& process);

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input = {},
                const std::string& temporaryFolder = {});

// The password inserted as --password-stdin after the command word.
ToolRun runWithPassword(std::vector<std::string> arguments, const std::string& password = kPassword,
                        const ToolEnvironment& extra = {}, const std::filesystem::path& workingFolder = {});
