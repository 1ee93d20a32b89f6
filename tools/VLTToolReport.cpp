/*
 * Reports per-file results: successes go to standard output and failures to standard error. When
 * not quiet and standard error is a terminal, a progress line is drawn there. It is erased with a
 * carriage return and the erase-line escape before any result line. Call starting, then one of
 * succeeded, failed or skipped for each file, and finish once for the exit status.
 */
#include "VLTToolReport.h"

#include <cstdio>
#include <unistd.h>

std::string VLTToolPrintablePath(const std::filesystem::path& path) {
  std::string printable;
  for (const char c : path.native()) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\\') {
      printable += "\\\\";
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      printable += escaped;
    } else {
      printable += c;
    }
  }
  return printable;
}

VLTToolReport::VLTToolReport(std::size_t fileCount, bool quiet)
    : _fileCount(fileCount), _quiet(quiet), _progress(!quiet && ::isatty(STDERR_FILENO) == 1) {}

void VLTToolReport::_clearProgress() {
  if (!_progressShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  _progressShown = false;
}

void VLTToolReport::starting(std::size_t index, const std::filesystem::path& file, const char* doing) {
  if (!_progress) return;
  std::fprintf(stderr, "\r\033[K[%zu/%zu] %s %s", index + 1, _fileCount, doing, VLTToolPrintablePath(file).c_str());
  std::fflush(stderr);
  _progressShown = true;
}

void VLTToolReport::succeeded(const std::filesystem::path& file, const std::string& text) {
  _clearProgress();
  if (_quiet) return;
  std::printf("%s: %s\n", VLTToolPrintablePath(file).c_str(), text.c_str());
  std::fflush(stdout);
}

void VLTToolReport::failed(const std::filesystem::path& file, const std::string& message) {
  _clearProgress();
  ++_failures;
  // Standard output is flushed first, so earlier results come out before this error when both
  // streams reach the same place.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", VLTToolPrintablePath(file).c_str(), message.c_str());
}

void VLTToolReport::skipped(const std::filesystem::path& file) {
  failed(file, "not processed: interrupted");
}

int VLTToolReport::finish() {
  _clearProgress();
  if (_failures > 0 && _fileCount > 1)
    std::fprintf(stderr, "vaultshot-tool: %zu of %zu files failed\n", _failures, _fileCount);
  return _failures == 0 ? 0 : 1;
}
