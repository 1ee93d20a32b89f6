/*
 * Runs the tool program as a child process for the tests. startTool builds the child's
 * environment, points its temporary and runtime folders inside the test root, detaches it into its
 * own session and feeds its standard input. finishTool then waits for the child and collects its
 * output. runTool and runWithPassword chain the two, and they return a default ToolRun, with
 * status -1, when the child does not start.
 */
#include "VLTToolRunner.h"

#include "VLTTestSupport.h"

#include <unistd.h>

namespace fs = std::filesystem;

const fs::path& runtimeFolder() {
  static const fs::path folder = [] {
    const fs::path made = VLTTestRoot() / "runtime";
    fs::create_directories(made);
    // Replacing the permissions with owner_all leaves the folder owner-only, as an XDG runtime
    // folder is expected to be. The static makes this happen once per program.
    fs::permissions(made, fs::perms::owner_all, fs::perm_options::replace);
    return made;
  }();
  return folder;
}

const fs::path& toolTemporaryFolder() {
  static const fs::path folder = [] {
    const fs::path made = VLTTestRoot() / "tmp";
    fs::create_directories(made);
    return made;
  }();
  return folder;
}

std::unique_ptr<QProcess> startTool(const std::vector<std::string>& arguments, const std::string& input,
                                    const ToolEnvironment& extra, const fs::path& workingFolder) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(toolTemporaryFolder().string()));
  // Qt makes its runtime folder in the temporary folder when none is set.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder().string()));
  // Inserted last, extra values override the defaults above, so an extra TMPDIR replaces the
  // private temporary folder.
  for (const auto& [name, value] : extra)
    environment.insert(QString::fromStdString(name), QString::fromStdString(value));
  process->setProcessEnvironment(environment);
  QStringList list;
  for (const auto& argument : arguments) list << QString::fromStdString(argument);
  process->setProgram(QStringLiteral(VLT_TOOL_PROGRAM));
  process->setArguments(list);
  if (!workingFolder.empty()) process->setWorkingDirectory(QString::fromStdString(workingFolder.string()));
  // The child starts a new session, so it has no controlling terminal.
  process->setChildProcessModifier([] { ::setsid(); });
  process->start();
  if (!process->waitForStarted()) return nullptr;
  process->write(input.data(), static_cast<qint64>(input.size()));
  // Closing the channel gives the tool end-of-file right after the input.
  process->closeWriteChannel();
  return process;
}

ToolRun finishTool(QProcess& process) {
  process.waitForFinished(120000);
  ToolRun run;
  // status stays -1 when the tool crashed or was still running after the 120-second wait.
  if (process.exitStatus() == QProcess::NormalExit && process.state() == QProcess::NotRunning)
    run.status = process.exitCode();
  run.out = process.readAllStandardOutput().toStdString();
  run.err = process.readAllStandardError().toStdString();
  return run;
}

ToolRun runTool(const std::vector<std::string>& arguments, const std::string& input,
                const std::string& temporaryFolder) {
  ToolEnvironment extra;
  // An empty string keeps the default private temporary folder.
  if (!temporaryFolder.empty()) extra["TMPDIR"] = temporaryFolder;
  const auto process = startTool(arguments, input, extra);
  return process ? finishTool(*process) : ToolRun{};
}

ToolRun runWithPassword(std::vector<std::string> arguments, const std::string& password,
                        const ToolEnvironment& extra, const fs::path& workingFolder) {
  // arguments must not be empty, because the option goes after the first element, the command
  // word.
  arguments.insert(arguments.begin() + 1, "--password-stdin");
  const auto process = startTool(arguments, password + "\n", extra, workingFolder);
  return process ? finishTool(*process) : ToolRun{};
}
