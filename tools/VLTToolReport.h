// What the user sees while files are worked on: one result line per file ("FILE: sealed" on
// standard output, "FILE: Invalid password!" on standard error) and, on a terminal, a progress
// line that each result line replaces.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

// A path as it can be shown on a terminal: control characters and backslashes escaped
// ("\x1b", "\\"), so a file's name can never move the cursor or change the colours.
std::string VLTToolPrintablePath(const std::filesystem::path& path);

class VLTToolReport {
 public:
  // `quiet`: nothing is shown for files that succeed, and no progress line.
  explicit VLTToolReport(std::size_t fileCount, bool quiet = false);

  void starting(std::size_t index, const std::filesystem::path& file, const char* doing);
  void succeeded(const std::filesystem::path& file, const std::string& text);
  void failed(const std::filesystem::path& file, const std::string& message);
  // The files after an interruption, reported as not done.
  void skipped(const std::filesystem::path& file);

  // A last line when some of several files failed; 0 when none failed, else 1.
  int finish();

 private:
  void _clearProgress();

  std::size_t _fileCount;
  std::size_t _failures = 0;
  bool _quiet = false;
  bool _progress = false;
  bool _progressShown = false;
};
