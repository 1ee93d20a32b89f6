// vaultshot-tool: seal, unseal and inspect picture files outside any photo library.
#include "VLTCoreDumps.h"
#include "VLTPhotoTransaction.h"
#include "VLTToolInspection.h"
#include "VLTToolInspectionText.h"
#include "VLTToolMessages.h"
#include "VLTToolOperation.h"
#include "VLTToolOptions.h"
#include "VLTToolPassword.h"
#include "VLTToolReport.h"

#include <QGuiApplication>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

namespace {

constexpr int kExitUsage = 2;

// The SIGINT, SIGTERM or SIGHUP received while files are worked on: the current file is
// finished (or left as it was) and the rest are not started, so nothing is left half-done. The
// tool then ends with 128 + the signal's number, as the shell expects of a program it stopped.
volatile std::sig_atomic_t gInterrupted = 0;

void _VLTNoteInterruption(int signalNumber) { gInterrupted = signalNumber; }

void _VLTFinishCurrentFileOnSignals() {
  struct sigaction action {};
  action.sa_handler = _VLTNoteInterruption;
  action.sa_flags = SA_RESETHAND;  // a second signal ends the tool at once
  sigemptyset(&action.sa_mask);
  for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) sigaction(signalNumber, &action, nullptr);
}

// Qt's notes about the session (no runtime folder, no display) are noise on a command line.
void _VLTKeepSeriousQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// libtiff, loaded by Qt's TIFF plugin, prints its notes straight to standard error ("Unknown
// field with tag ..." for every sealed TIFF); the tool tells what went wrong in its own words.
// The library is reached by name so that the tool needs no libtiff at build time; loaded here,
// it is the very copy the plugin loads later. -v leaves the notes on, for finding a cause.
void _VLTSilenceLibtiff() {
  using Handler = void (*)(const char*, const char*, va_list);
  using SetHandler = Handler (*)(Handler);
  for (const char* name : {"libtiff.so.6", "libtiff.so.5"}) {
    void* library = ::dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!library) continue;
    for (const char* setter : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"})
      if (void* function = ::dlsym(library, setter)) reinterpret_cast<SetHandler>(function)(nullptr);
    return;  // kept loaded, handlers and all
  }
}

// Working folders that a killed run left (they may hold working copies of photos) go first,
// whatever this command is: where copies of these files would be made, and the temporary
// folder.
void _VLTRemoveLeftovers(const VLTToolOptions& options) {
  std::vector<std::filesystem::path> places = options.files;
  if (options.output) places.push_back(*options.output);
  for (const auto& file : options.files) {
    std::error_code error;
    if (const auto real = std::filesystem::canonical(file, error); !error) places.push_back(real);
  }
  VLTPhotoTransaction::removeLeftoversFor(places);
}

int _VLTUsageError(const std::string& error) {
  std::fprintf(stderr, "vaultshot-tool: %s\nTry 'vaultshot-tool --help'.\n", error.c_str());
  return kExitUsage;
}

// A password that could not be had is no misuse of the command line: no pointer to --help.
int _VLTNoPassword(const std::string& error) {
  std::fprintf(stderr, "vaultshot-tool: %s\n", error.c_str());
  return kExitUsage;
}

bool _VLTQuiet(const VLTToolOptions& options) { return options.verbosity == VLTToolVerbosity::Quiet; }

int _VLTInspect(const VLTToolOptions& options) {
  VLTToolReport report(options.files.size(), _VLTQuiet(options));
  for (std::size_t index = 0; index < options.files.size(); ++index) {
    const auto& file = options.files[index];
    report.starting(index, file, "inspecting");
    const auto inspected = VLTToolInspectFile(file);
    switch (inspected.failure) {
      case VLTToolInspectFailure::Missing:
        report.failed(file, VLTToolMessageForResult(kVLTToolResultFileNotFound));
        continue;
      case VLTToolInspectFailure::NotRegular:
        report.failed(file, VLTToolMessageForResult(kVLTToolResultFileNotFound, "not a regular file"));
        continue;
      case VLTToolInspectFailure::Unreadable:
        report.failed(file, VLTToolMessageForResult(kVLTToolResultCannotIdentifyType, inspected.detail));
        continue;
      case VLTToolInspectFailure::None: break;
    }
    const auto& inspection = inspected.inspection;
    if (!inspection.isCodecType() && !inspection.sealed())
      report.failed(file, VLTToolMessageForUnsupportedType(inspection.type));
    else
      report.succeeded(file, VLTToolDescribeInspection(inspection));
  }
  return report.finish();
}

VLTToolPasswordRead _VLTReadPassword(const VLTToolOptions& options) {
  switch (options.passwordSource) {
    case VLTToolPasswordSource::StandardInput: return VLTToolReadPasswordLine(STDIN_FILENO);
    case VLTToolPasswordSource::File: return VLTToolReadPasswordFile(options.passwordFile);
    case VLTToolPasswordSource::Descriptor: return VLTToolReadPasswordFromDescriptor(options.passwordDescriptor);
    case VLTToolPasswordSource::Terminal: break;
  }
  return VLTToolAskPasswordOnTerminal(options.command == VLTToolCommand::Seal);
}

// "1.2 MB in 0.35 s": what -v adds to a result line.
std::string _VLTSizeAndTime(std::uintmax_t bytes, std::chrono::steady_clock::duration took) {
  char text[64];
  const double seconds = std::chrono::duration<double>(took).count();
  if (bytes < 1000)
    std::snprintf(text, sizeof text, "%ju bytes in %.2f s", bytes, seconds);
  else if (bytes < 1000 * 1000)
    std::snprintf(text, sizeof text, "%.1f kB in %.2f s", static_cast<double>(bytes) / 1e3, seconds);
  else
    std::snprintf(text, sizeof text, "%.1f MB in %.2f s", static_cast<double>(bytes) / 1e6, seconds);
  return text;
}

int _VLTSealOrUnseal(const VLTToolOptions& options) {
  auto read = _VLTReadPassword(options);
  if (!read.password) return _VLTNoPassword(read.error);

  VLTToolRequest request;
  request.operation = options.command == VLTToolCommand::Seal ? kVLTOperationEncrypt : kVLTOperationDecrypt;
  request.password = std::move(*read.password);
  request.thumbnail = options.thumbnail;
  request.hint = QString::fromStdString(options.hint.value_or("No hint provided"));
  request.output = options.output;
  const char* doing = options.command == VLTToolCommand::Seal ? "sealing" : "unsealing";

  _VLTFinishCurrentFileOnSignals();
  VLTToolReport report(options.files.size(), _VLTQuiet(options));
  for (std::size_t index = 0; index < options.files.size(); ++index) {
    const auto& file = options.files[index];
    if (gInterrupted) {
      report.skipped(file);
      continue;
    }
    report.starting(index, file, doing);
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(file, sizeError);
    const auto started = std::chrono::steady_clock::now();
    auto outcome = VLTToolProcessFile(file, request);
    if (outcome.succeeded && options.verbosity == VLTToolVerbosity::Verbose && !sizeError)
      outcome.text += " (" + _VLTSizeAndTime(size, std::chrono::steady_clock::now() - started) + ")";
    if (outcome.succeeded) report.succeeded(file, outcome.text);
    else report.failed(file, outcome.text);
  }
  const int status = report.finish();
  return gInterrupted ? 128 + gInterrupted : status;
}

}  // namespace

int main(int argc, char** argv) {
  VLTTurnOffCoreDumps();  // before any password is read
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const auto parsed = VLTToolParseArguments(arguments);
  if (!parsed.options) return _VLTUsageError(parsed.error);
  const VLTToolOptions& options = *parsed.options;
  if (options.command == VLTToolCommand::Help || options.command == VLTToolCommand::Version) {
    std::fputs(options.command == VLTToolCommand::Help ? VLTToolUsageText() : VLTToolVersionText(), stdout);
    return 0;
  }

  // Images are read and the thumbnail cover is drawn with Qt; no window is ever shown. Qt gets
  // no arguments of ours, so a file named like a Qt option stays a file.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  qInstallMessageHandler(_VLTKeepSeriousQtMessages);
  if (options.verbosity != VLTToolVerbosity::Verbose) _VLTSilenceLibtiff();
  int qtArgumentCount = 1;
  char* qtArguments[] = {argv[0], nullptr};
  QGuiApplication application(qtArgumentCount, qtArguments);

  _VLTRemoveLeftovers(options);
  return options.command == VLTToolCommand::Inspect ? _VLTInspect(options) : _VLTSealOrUnseal(options);
}
