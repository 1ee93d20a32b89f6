/*
 * Turns the tool's arguments into options or one error text. The first argument that is not an
 * option names the command, and later ones are files; options may come before or after it until
 * "--" ends them. Options are handled as they are met. Value options take "--name=VALUE" or the
 * next argument, and a clash between password sources or verbosity levels fails at once. Rules
 * that need the whole line, such as files being given and which options fit which command, are
 * checked after the loop. Help and version stop parsing early.
 */
#include "VLTToolOptions.h"

#include <charconv>
#include <string_view>

namespace {

// Exact, case-sensitive words only; anything else is reported by the parser as an unknown command.
std::optional<VLTToolCommand> _VLTCommandNamed(std::string_view name) {
  if (name == "seal") return VLTToolCommand::Seal;
  if (name == "unseal") return VLTToolCommand::Unseal;
  if (name == "inspect") return VLTToolCommand::Inspect;
  return std::nullopt;
}

// "--name VALUE" or "--name=VALUE"; moves `index` past what it used.
std::optional<std::string> _VLTOptionValue(const std::vector<std::string>& arguments, std::size_t& index,
                                           std::string_view name, std::string& error) {
  const std::string& argument = arguments[index];
  // For "--output=a.jpg" the name has 8 characters and character 8 is '=', so "a.jpg" is returned.
  // "--output=" gives an empty value, which the caller decides on: it is refused for paths and
  // taken for --hint.
  if (argument.size() > name.size() && argument[name.size()] == '=') return argument.substr(name.size() + 1);
  // The option was the last argument, so there is nothing to take as its value; the message uses
  // the name as it was typed.
  if (index + 1 >= arguments.size()) {
    error = std::string(name) + " needs a value";
    return std::nullopt;
  }
  // Moving `index` here makes the caller's loop skip the value, which may itself start with '-':
  // "--hint -x" gives the hint "-x".
  return arguments[++index];
}

// A longer argument counts only when '=' follows the name. "--password-fdx" matches neither
// "--password-fd" nor "--password" and ends as an unknown option.
bool _VLTIsOption(const std::string& argument, std::string_view name) {
  return argument == name || (argument.size() > name.size() && argument.starts_with(name) &&
                              argument[name.size()] == '=');
}

// An empty text means the combination is usable. The order of the checks decides which problem is
// told when there are several.
std::string _VLTCheckCombination(const VLTToolOptions& options) {
  if (options.files.empty()) return "no FILE given";
  // Help and Version return before this check, so only Inspect leaves files alone here.
  const bool changesFiles = options.command != VLTToolCommand::Inspect;
  if (options.output && !changesFiles) return "--output is for seal and unseal";
  if (options.output && options.files.size() != 1) return "--output takes exactly one FILE";
  if (options.thumbnail && options.command != VLTToolCommand::Seal)
    return "--thumbnail is for seal (unseal recognises a sealed thumbnail by itself)";
  if (options.hint && !options.thumbnail) return "--hint goes with seal --thumbnail";
  // Terminal is the default, so any other source means a password option was given.
  if (options.passwordSource != VLTToolPasswordSource::Terminal && !changesFiles) return "inspect needs no password";
  if (options.verbosity == VLTToolVerbosity::Verbose && !changesFiles) return "--verbose is for seal and unseal";
  return {};
}

// A descriptor number: decimal digits only, so "3x" or "-1" is not taken for 3 or -1.
std::optional<int> _VLTDescriptorNumber(const std::string& text) {
  int number = -1;
  // from_chars takes a leading '-', which `number < 0` refuses. Too many digits give
  // result_out_of_range, and a trailing "x" leaves `end` short, so both are refused.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() || number < 0) return std::nullopt;
  return number;
}

// One password source at most: which one wins would otherwise be a guess.
bool _VLTSetPasswordSource(VLTToolOptions& options, VLTToolPasswordSource source, std::string& error) {
  // Giving the same source twice passes; the later value then replaces the earlier one.
  if (options.passwordSource != VLTToolPasswordSource::Terminal && options.passwordSource != source) {
    error = "give only one of --password-stdin, --password-file and --password-fd";
    return false;
  }
  options.passwordSource = source;
  return true;
}

bool _VLTSetVerbosity(VLTToolOptions& options, VLTToolVerbosity verbosity, std::string& error) {
  // Normal is the default, so "-v -v" passes and "-q -v" fails.
  if (options.verbosity != VLTToolVerbosity::Normal && options.verbosity != verbosity) {
    error = "-q and -v cannot go together";
    return false;
  }
  options.verbosity = verbosity;
  return true;
}

}  // namespace

VLTToolParsedArguments VLTToolParseArguments(const std::vector<std::string>& arguments) {
  VLTToolParsedArguments parsed;
  VLTToolOptions options;
  std::optional<VLTToolCommand> command;
  bool optionsEnded = false;
  // `index` can also be moved forward inside the body when an option consumes its value.
  for (std::size_t index = 0; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    // A lone "-" is no option, and after "--" nothing is. Such an argument is the command word or
    // a file name.
    const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
    if (!isOption) {
      // Only the first plain argument can be the command: "photo.jpg seal" fails on 'photo.jpg'.
      if (!command) {
        command = _VLTCommandNamed(argument);
        if (!command) {
          parsed.error = "unknown command '" + argument + "'";
          return parsed;
        }
      } else {
        options.files.emplace_back(argument);
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "-h" || argument == "--help" || argument == "--version") {
      // Returns without looking at the rest of the line or checking combinations. Errors in
      // earlier arguments have already ended the parse.
      options.command = argument == "--version" ? VLTToolCommand::Version : VLTToolCommand::Help;
      parsed.options = options;
      return parsed;
    } else if (argument == "-o" || _VLTIsOption(argument, "--output")) {
      // Passing the spelling that was used makes a missing value read "-o needs a value".
      const auto value = _VLTOptionValue(arguments, index, argument == "-o" ? "-o" : "--output", parsed.error);
      if (!value) return parsed;
      if (value->empty()) {
        parsed.error = "--output needs a path";
        return parsed;
      }
      options.output = *value;
    } else if (argument == "--thumbnail") {
      options.thumbnail = true;
    } else if (_VLTIsOption(argument, "--hint")) {
      const auto value = _VLTOptionValue(arguments, index, "--hint", parsed.error);
      if (!value) return parsed;
      // An empty hint is accepted, unlike the empty paths above.
      options.hint = *value;
    } else if (argument == "--password-stdin") {
      if (!_VLTSetPasswordSource(options, VLTToolPasswordSource::StandardInput, parsed.error)) return parsed;
    } else if (_VLTIsOption(argument, "--password-file")) {
      const auto value = _VLTOptionValue(arguments, index, "--password-file", parsed.error);
      if (!value) return parsed;
      if (value->empty()) {
        parsed.error = "--password-file needs a path";
        return parsed;
      }
      if (!_VLTSetPasswordSource(options, VLTToolPasswordSource::File, parsed.error)) return parsed;
      options.passwordFile = *value;
    } else if (_VLTIsOption(argument, "--password-fd")) {
      const auto value = _VLTOptionValue(arguments, index, "--password-fd", parsed.error);
      if (!value) return parsed;
      // Only the number's form is checked here, not whether the descriptor is open.
      const auto number = _VLTDescriptorNumber(*value);
      if (!number) {
        parsed.error = "--password-fd needs a descriptor number, not '" + *value + "'";
        return parsed;
      }
      // Runs after the value is read, so a missing value is reported before a clash of sources.
      if (!_VLTSetPasswordSource(options, VLTToolPasswordSource::Descriptor, parsed.error)) return parsed;
      options.passwordDescriptor = *number;
    } else if (argument == "-q" || argument == "--quiet") {
      if (!_VLTSetVerbosity(options, VLTToolVerbosity::Quiet, parsed.error)) return parsed;
    } else if (argument == "-v" || argument == "--verbose") {
      if (!_VLTSetVerbosity(options, VLTToolVerbosity::Verbose, parsed.error)) return parsed;
    } else if (_VLTIsOption(argument, "--password")) {
      parsed.error =
          "the password is never taken from the command line: type it when asked, or use --password-stdin, "
          "--password-file or --password-fd";
      return parsed;
    } else {
      parsed.error = "unknown option '" + argument + "'";
      return parsed;
    }
  }
  // A line of only options, such as "-q", ends here.
  if (!command) {
    parsed.error = "no command given";
    return parsed;
  }
  options.command = *command;
  parsed.error = _VLTCheckCombination(options);
  // Options are set only when there is no error, so a caller finds exactly one of the two filled.
  if (parsed.error.empty()) parsed.options = std::move(options);
  return parsed;
}

const char* VLTToolUsageText() noexcept {
  // A string literal, so the returned pointer stays valid for the program's whole run.
  return R"(Usage: vaultshot-tool seal [--thumbnail [--hint TEXT]] [--output PATH] [--password-stdin | --password-file FILE | --password-fd N] [--quiet | --verbose] FILE...
  or:  vaultshot-tool unseal [--output PATH] [--password-stdin | --password-file FILE | --password-fd N] [--quiet | --verbose] FILE...
  or:  vaultshot-tool inspect [--quiet] FILE...
  or:  vaultshot-tool --help | --version

Seals, unseals and inspects picture files outside any photo library, with the same code as the
Vaultshot application. Each FILE is rewritten on a working copy on its own file system, which
then takes the file's place in one atomic step: a file that fails is left exactly as it was.

Commands:
  seal      hide the picture of JPEG, PNG and TIFF files behind a password; the files keep
            their format, header data and dimensions
  unseal    restore sealed files, and sealed thumbnails (recognised by themselves)
  inspect   tell, without a password, each file's format and size, whether it is sealed, where
            the sealed payload lies and its shape (sized or grown) and lengths

Options:
  --thumbnail         seal as a photo library thumbnail: the file becomes a gray cover that
                      shows the hint and carries the sealed file inside
  --hint TEXT         the hint the cover shows (default "No hint provided")
  -o, --output PATH   write the result to PATH (a new file) and leave FILE untouched; one FILE only
  --password-stdin    read the password from the first line of standard input
  --password-file FILE
                      read the password from the first line of FILE
  --password-fd N     read the password from the first line of the open file descriptor N
                      (without one of these three it is asked on the terminal, twice when
                      sealing, and asked again when the two differ)
  -q, --quiet         say nothing of files that succeed; failures are still told
  -v, --verbose       tell each sealed or unsealed file's size and the time it took, and let
                      the libraries' own notes (libtiff's) through
  -h, --help          show this text
  --version           show the version

Exit status: 0 when every file succeeded, 1 when some failed, 2 for a usage error or when no
password was given (nothing is touched then), 130 after an interrupt (Ctrl-C) and 143 after a
termination signal, once the file being worked on is finished or left as it was.
)";
}

// VLT_VERSION must expand to a string literal for the adjacent literals to join at compile time.
const char* VLTToolVersionText() noexcept { return "vaultshot-tool " VLT_VERSION "\n"; }
