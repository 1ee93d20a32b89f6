/*
 * Runs a shell command through popen with standard error merged into standard output. It collects
 * all output and maps the pclose status to an exit code, or -1. VLTHasTool builds on it.
 */
#include "VLTExternalTool.h"

#include <cstdio>
#include <sys/wait.h>

VLTToolRun VLTRunTool(const std::string& commandLine) {
  VLTToolRun run;
  FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, got);
  const int status = pclose(pipe);
  // -1 also when the command ended by a signal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

bool VLTHasTool(const std::string& name) {
  return VLTRunTool("command -v " + name + " >/dev/null").status == 0;
}

std::string VLTShellQuote(const std::filesystem::path& path) {
  std::string quoted = "'";
  // Each single quote becomes quote, escaped quote, quote, closing and reopening the quoted span.
  for (const char c : path.string()) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
