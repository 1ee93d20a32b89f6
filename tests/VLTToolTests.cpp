// vaultshot-tool driven as a user drives it: the built program run as a process on files made
// here, the password on standard input. Round trips byte for byte, failures that leave files
// exactly as they were, several files in one call, inspect's report and the exit statuses.
#include "VLTPNGFixtures.h"
#include "VLTTestJPEG.h"
#include "VLTTestSupport.h"
#include "VLTTiffFixtures.h"
#include "VLTToolRunner.h"

#include <QProcess>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Runs the tool without a controlling terminal, reading `input` from a pipe whose other end
// this process keeps: what the tool left unread of its standard input comes back.
std::string inputLeftUnread(const std::vector<std::string>& arguments, const std::string& input) {
  // The pipe is filled with all of `input` and its write end closed before the tool starts, so the
  // tool reads end of file after the input. The read end stays open here so that anything unread
  // can be collected afterwards.
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  (void)!::write(pipeEnds[1], input.data(), input.size());
  ::close(pipeEnds[1]);
  // The argument vector points into `words`, which is not changed after this, so the `data()`
  // pointers stay valid until `execve`. The vector ends with the null pointer that `execve`
  // requires.
  std::vector<std::string> words = {VLT_TOOL_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  // The tool's TMPDIR and XDG_RUNTIME_DIR are the test's folders. Inherited values of those two
  // are dropped so that each appears once. The prefixes include the '=' (7 and 16 characters), so
  // a variable such as TMPDIRX is still passed on.
  std::vector<std::string> settings = {"TMPDIR=" + toolTemporaryFolder().string(),
                                       "XDG_RUNTIME_DIR=" + runtimeFolder().string()};
  for (char** setting = environ; *setting; ++setting)
    if (std::strncmp(*setting, "TMPDIR=", 7) != 0 && std::strncmp(*setting, "XDG_RUNTIME_DIR=", 16) != 0)
      settings.emplace_back(*setting);
  std::vector<char*> envp;
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  // Opened close-on-exec: the `dup2` copies onto descriptors 1 and 2 do not carry that flag, so
  // they survive `exec`. The original descriptor closes there, and the tool's output and errors
  // are discarded.
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  // In the child, `setsid` starts a new session that has no controlling terminal. Standard input
  // becomes the pipe's read end. Exit status 127 is what is left if `execve` itself fails.
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    ::dup2(pipeEnds[0], 0);
    ::dup2(nowhere, 1);
    ::dup2(nowhere, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(nowhere);
  // The tool must have ended before the pipe is drained, so what remains is exactly what it never
  // consumed. If `fork` failed, there is no wait, and the whole input comes back.
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  // With the write end closed here and the child gone, `read` returns 0 once the pipe is empty,
  // which ends the loop.
  std::string left;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  return left;
}

// A bash command line, for what only a shell sets up: descriptors beyond the standard three,
// process substitution. The tool's folders are those of runTool.
ToolRun runShell(const std::string& command) {
  // The system environment is copied and the two folder variables are replaced, as in
  // `inputLeftUnread`. `setsid` runs in the child before bash starts, so neither bash nor the tool
  // has a terminal to fall back on for a password.
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("TMPDIR"), QString::fromStdString(toolTemporaryFolder().string()));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QString::fromStdString(runtimeFolder().string()));
  process.setProcessEnvironment(environment);
  process.setChildProcessModifier([] { ::setsid(); });
  process.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), QString::fromStdString(command)});
  // Closing the write channel gives bash and the tool an immediately empty standard input. Any
  // password must then come from the redirections written in `command`.
  process.closeWriteChannel();
  return finishTool(process);
}

// The tool on a terminal of its own (a pseudo-terminal): `answers` are typed, each once the
// terminal shows text ending in its prompt, and `atPrompt` is called with the tool's process
// before each. Everything the terminal shows comes back.
ToolRun runOnTerminal(const std::vector<std::string>& arguments,
                      const std::vector<std::pair<std::string, std::string>>& answers,
                      const std::function<void(pid_t)>& atPrompt = {}) {
  std::vector<std::string> words = {VLT_TOOL_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int terminal = -1;
  // `forkpty` gives the child the pseudo-terminal as its controlling terminal and standard
  // streams, and gives this process the other side in `terminal`. If it fails, an empty ToolRun is
  // returned without running anything.
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  // `execv` keeps this process's environment unchanged, so unlike the pipe and shell runners,
  // TMPDIR and XDG_RUNTIME_DIR are not pointed at the test folders here.
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolRun run;
  // `answered` indexes the next prompt and answer. `searchedUpTo` is the end of the last prompt
  // matched, so a prompt shown repeatedly is answered once per showing. For example, after
  // "Password: " is found at offset 0, the search for the next prompt starts at offset 10.
  std::size_t answered = 0;
  std::size_t searchedUpTo = 0;
  // One minute in all. On running out of time, or if `poll` fails, the tool is killed, and its
  // status comes back as -1.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Text already read is searched for the next prompt before more is read. A prompt that arrived
  // in the same read as earlier output is therefore answered at once, and `continue` looks for the
  // following prompt in that same text.
  for (;;) {
    if (answered < answers.size()) {
      const auto found = run.out.find(answers[answered].first, searchedUpTo);
      if (found != std::string::npos) {
        searchedUpTo = found + answers[answered].first.size();
        // The callback runs while the tool sits waiting at the prompt, before the answer is typed,
        // so the process is still alive to be examined.
        if (atPrompt) atPrompt(child);
        // The newline stands for pressing Enter, which ends the line the terminal passes to the
        // tool.
        const std::string typed = answers[answered++].second + "\n";
        (void)!::write(terminal, typed.data(), typed.size());
        continue;
      }
    }
    // Waits at most one second at a time, so the deadline is checked about once a second even
    // while the tool shows nothing.
    pollfd waiting{terminal, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline || ::poll(&waiting, 1, 1000) < 0) {
      ::kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t got = ::read(terminal, buffer, sizeof buffer);
    if (got <= 0) break;  // EIO: the tool has ended and closed the terminal
    run.out.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(terminal);
  // A tool that ended by a signal, including the `SIGKILL` sent at the deadline, reports -1 rather
  // than an exit status.
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Names only, without descending into subfolders. They are sorted so that comparisons with the
// literal lists in the tests do not depend on the order the file system lists entries.
std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// JPEG built with default options. `noisyJPEG` differs only by `noise`, giving image data that is
// hard to compress.
Bytes smoothJPEG() { return VLTTestMakeJPEG({}); }
Bytes noisyJPEG() {
  VLTTestJPEGOptions options;
  options.noise = true;
  return VLTTestMakeJPEG(options);
}
// A thumbnail whose sealed copy needs three APP7 segments (more than 2 x 65500 bytes).
Bytes largeThumbnail() {
  VLTTestJPEGOptions options;
  options.width = 320;
  options.height = 240;
  options.quality = 100;
  options.noise = true;
  return VLTTestMakeJPEG(options);
}
// A TIFF with default layout options whose single strip holds `pixels`.
Bytes tiffWith(const Bytes& pixels) { return VLTMakeTiff({}, pixels); }
Bytes smoothTiff() {
  Bytes pixels(VLTTiffStripLength({}));
  // The byte value rises by one every 81 bytes: bytes 0 to 80 are 0, bytes 81 to 161 are 1, and so
  // on, with the cast wrapping modulo 256. The data changes slowly, unlike the random bytes of
  // `noisyTiff`.
  for (std::size_t at = 0; at < pixels.size(); ++at) pixels[at] = static_cast<std::uint8_t>(at / 81);
  return tiffWith(pixels);
}
// Random strip data of the same length as in `smoothTiff`.
Bytes noisyTiff() { return tiffWith(VLTRandomBytes(VLTTiffStripLength({}), 7)); }

// One file to seal in the round-trip test: the name it is written under in the test folder, the
// function that builds its bytes, and text that inspect's report of the sealed file must contain.
struct Fixture {
  const char* name;
  Bytes (*make)();
  const char* sealedPlace;  // what inspect says of the sealed file
};

// Two files of each format, one with smooth and one with noisy image data. For TIFF, the two are
// expected to be sealed differently: the smooth one "sized", the noisy one with its IFD0
// relocated.
const Fixture kFixtures[] = {
    {"photo.jpg", smoothJPEG, "JPEG 64x48, sealed in the scan data at offset "},
    {"noisy.jpg", noisyJPEG, "JPEG 64x48, sealed in the scan data at offset "},
    {"flat.png", [] { return VLTMakeRGBPNG(40, 30, false, 0, 1 << 16); }, "PNG 40x30, sealed image chunks (1 vlSd chunk"},
    {"photo.png", [] { return VLTMakeRGBPNG(40, 30, true, 9, 500); }, "PNG 40x30, sealed image chunks (1 vlSd chunk"},
    {"smooth.tif", smoothTiff, "TIFF 27x25, sealed in the image data (1 block of 1 image, the first at offset 8): sized"},
    {"noisy.tif", noisyTiff, "TIFF 27x25, sealed in the image data (1 block of 1 image, the first at offset 8) with a relocated IFD0 ("},
};

// Each test gets a fresh temporary folder in `_dir`. `write` puts bytes there and returns the
// path, and `inspect` returns inspect's standard output. `inspect` expects status 0 without
// stopping the test, so a later check still reports the text.
class VLTToolTest : public testing::Test {
 protected:
  fs::path write(const std::string& name, const Bytes& bytes) {
    VLTWriteFileBytes(_dir / name, bytes);
    return _dir / name;
  }
  std::string inspect(const fs::path& file) {
    const ToolRun run = runTool({"inspect", file.string()});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  }

  VLTTestTempDir _dir;
};

TEST_F(VLTToolTest, SealsAndUnsealsJPEGPNGAndTiffInPlaceByteForByte) {
  // The fixtures run in turn in one folder. Each file is removed at the end of its turn, so the
  // folder checks see only the current file.
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const Bytes plain = fixture.make();
    const fs::path file = write(fixture.name, plain);

    const ToolRun sealed = runWithPassword({"seal", file.string()});
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_EQ(sealed.out, file.string() + ": sealed\n");
    // Nothing of the libraries' own (libtiff's notes on a sealed TIFF) reaches the terminal.
    EXPECT_EQ(sealed.err, "");
    // Sealing must change the bytes in place. Equality is checked only after unsealing.
    EXPECT_NE(VLTReadFileBytes(file), plain);
    EXPECT_TRUE(contains(inspect(file), fixture.sealedPlace)) << inspect(file);
    // Neither the working copies nor the clear bytes they held are left, beside the file or in
    // the temporary folder.
    EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{fixture.name});
    // The tool's temporary folder must also be empty after a successful seal, not only the folder
    // holding the photo.
    EXPECT_TRUE(fs::is_empty(toolTemporaryFolder()));

    const ToolRun unsealed = runWithPassword({"unseal", file.string()});
    ASSERT_EQ(unsealed.status, 0) << unsealed.err;
    EXPECT_EQ(unsealed.out, file.string() + ": unsealed\n");
    EXPECT_EQ(unsealed.err, "");
    // The unsealed file must equal the original byte for byte, not merely decode to the same
    // picture.
    EXPECT_EQ(VLTReadFileBytes(file), plain);
    EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{fixture.name});
    fs::remove(file);
  }
}

TEST_F(VLTToolTest, SealsAThumbnailAsACoverAndUnsealsItByItself) {
  const Bytes plain = largeThumbnail();
  const fs::path file = write("IMG_0042.jpg", plain);

  // `--thumbnail` with `--hint` seals the picture behind a cover. The report is expected to say
  // three APP7 segments, matching how `largeThumbnail` was sized.
  const ToolRun sealed = runWithPassword({"seal", "--thumbnail", "--hint", "our dog", file.string()});
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.out, file.string() + ": sealed as a thumbnail\n");
  const std::string report = inspect(file);
  EXPECT_TRUE(contains(report, "JPEG 320x240, sealed thumbnail (3 APP7 segments")) << report;
  EXPECT_TRUE(contains(report, "payload of ")) << report;
  // The application's scratch files never meet the user's folder.
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"IMG_0042.jpg"});
  EXPECT_TRUE(fs::is_empty(toolTemporaryFolder()));

  // A wrong password fails with status 1 and names the file. The right password then still
  // unseals, so the failed try left the file usable.
  const ToolRun wrong = runWithPassword({"unseal", file.string()}, "not it");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_EQ(wrong.err, file.string() + ": Invalid password!\n");

  const ToolRun unsealed = runWithPassword({"unseal", file.string()});
  ASSERT_EQ(unsealed.status, 0) << unsealed.err;
  EXPECT_EQ(unsealed.out, file.string() + ": unsealed thumbnail\n");
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"IMG_0042.jpg"});
}

TEST_F(VLTToolTest, FilesThatFailAreLeftExactlyAsTheyWere) {
  const fs::path clear = write("clear.jpg", smoothJPEG());
  const fs::path sealed = write("sealed.png", VLTMakeRGBPNG(40, 30, true, 9, 500));
  // Setup: one file is sealed, and a second sealed file has one bit flipped. The bytes are
  // snapshotted only after that, so the checks below compare against the prepared state.
  ASSERT_EQ(runWithPassword({"seal", sealed.string()}).status, 0);
  const fs::path damaged = write("damaged.jpg", noisyJPEG());
  ASSERT_EQ(runWithPassword({"seal", damaged.string()}).status, 0);
  Bytes damagedBytes = VLTReadFileBytes(damaged);
  damagedBytes[damagedBytes.size() - 40] ^= 0x01;  // in the ciphertext, before the end marker
  VLTWriteFileBytes(damaged, damagedBytes);
  const Bytes clearBytes = VLTReadFileBytes(clear);
  const Bytes sealedBytes = VLTReadFileBytes(sealed);

  struct Case {
    std::vector<std::string> arguments;
    std::string password;
    std::string message;
  };
  // Each run must fail with status 1, print nothing on standard output, and leave the file alone.
  // The damaged file is reported as damaged whichever password is given, and a sealed file cannot
  // be sealed again, with or without `--thumbnail`.
  const Case cases[] = {
      {{"unseal", sealed.string()}, "wrong", "Invalid password!"},
      {{"seal", sealed.string()}, kPassword, "Unexpected encrypted state: the file is already sealed"},
      {{"seal", "--thumbnail", sealed.string()}, kPassword, "Unexpected encrypted state: the file is already sealed"},
      {{"unseal", clear.string()}, kPassword, "Unexpected encrypted state: the file is not sealed"},
      {{"unseal", damaged.string()}, kPassword, "The sealed file is damaged."},
      {{"unseal", damaged.string()}, "wrong", "The sealed file is damaged."},
  };
  for (const Case& check : cases) {
    const ToolRun run = runWithPassword(check.arguments, check.password);
    EXPECT_EQ(run.status, 1);
    // The file is the last argument in every case, and the error line is that path, a colon, and
    // the message.
    EXPECT_EQ(run.err, check.arguments.back() + ": " + check.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(VLTReadFileBytes(clear), clearBytes);
  EXPECT_EQ(VLTReadFileBytes(sealed), sealedBytes);
  EXPECT_EQ(VLTReadFileBytes(damaged), damagedBytes);
  // Only the three files remain: no failed run left a working copy behind.
  EXPECT_EQ(folderEntries(_dir.path()), (std::vector<std::string>{"clear.jpg", "damaged.jpg", "sealed.png"}));
}

TEST_F(VLTToolTest, AFileWithOtherHardLinksIsNotSealedInPlace) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);
  fs::create_hard_link(file, _dir / "other name.jpg");

  // The file has a second name from the hard link, so sealing it in place is refused with status 1
  // and the bytes are unchanged. Writing to a new file with `-o` is still allowed, because the
  // input is not rewritten.
  const ToolRun run = runWithPassword({"seal", file.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(contains(run.err, "other hard links")) << run.err;
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  EXPECT_EQ(runWithPassword({"seal", "-o", (_dir / "sealed.jpg").string(), file.string()}).status, 0);
}

TEST_F(VLTToolTest, OutputGoesToANewFileAndLeavesTheInputUntouched) {
  const Bytes plain = VLTMakeRGBPNG(40, 30, true, 9, 500);
  const fs::path input = write("photo.png", plain);
  const fs::path sealed = _dir / "sealed.png";
  const fs::path restored = _dir / "restored.png";

  // The output is reported as "sealed into" the new path. The input keeps its exact bytes.
  const ToolRun seal = runWithPassword({"seal", "--output", sealed.string(), input.string()});
  ASSERT_EQ(seal.status, 0) << seal.err;
  EXPECT_EQ(seal.out, input.string() + ": sealed into " + sealed.string() + "\n");
  EXPECT_EQ(VLTReadFileBytes(input), plain);
  EXPECT_TRUE(contains(inspect(sealed), "sealed image chunks"));

  // An existing file is never overwritten, not even by a result that would be right.
  const ToolRun clobber = runWithPassword({"unseal", "-o", input.string(), sealed.string()});
  EXPECT_EQ(clobber.status, 1);
  EXPECT_TRUE(contains(clobber.err, "already exists")) << clobber.err;
  EXPECT_EQ(VLTReadFileBytes(input), plain);

  // Unsealing into a path that does not yet exist gives back the original bytes, and the folder
  // holds only the three named files.
  const ToolRun unseal = runWithPassword({"unseal", "-o", restored.string(), sealed.string()});
  ASSERT_EQ(unseal.status, 0) << unseal.err;
  EXPECT_EQ(VLTReadFileBytes(restored), plain);
  EXPECT_EQ(folderEntries(_dir.path()), (std::vector<std::string>{"photo.png", "restored.png", "sealed.png"}));
}

TEST_F(VLTToolTest, SeveralFilesAreEachReportedAndOneFailureSetsTheExitStatus) {
  const Bytes jpeg = smoothJPEG();
  const Bytes tiff = smoothTiff();
  const fs::path first = write("a.jpg", jpeg);
  const fs::path text = write("notes.txt", Bytes{'h', 'i', '\n'});
  const fs::path missing = _dir / "missing.jpg";
  const fs::path folder = _dir / "album.jpg";
  fs::create_directory(folder);
  const fs::path last = write("b.tif", tiff);

  // Five files: two sealable pictures, a text file, a path that does not exist, and a folder named
  // like a JPEG. The pictures come first and last, so they show that a failure does not stop the
  // files after it.
  const ToolRun run = runWithPassword(
      {"seal", first.string(), text.string(), missing.string(), folder.string(), last.string()});
  // Successes go to standard output and failures to standard error, each in argument order. The
  // count line "3 of 5" comes last, and status 1 follows from the failures.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, first.string() + ": sealed\n" + last.string() + ": sealed\n");
  EXPECT_EQ(run.err, text.string() + ": not a picture file (plain text)\n" + missing.string() +
                         ": Photo file not found\n" + folder.string() +
                         ": Photo file not found: not a regular file\nvaultshot-tool: 3 of 5 files failed\n");
  EXPECT_EQ(VLTReadFileBytes(text), (Bytes{'h', 'i', '\n'}));
  EXPECT_FALSE(fs::exists(missing));

  // Both sealed files unseal in one call back to their original bytes.
  const ToolRun back = runWithPassword({"unseal", first.string(), last.string()});
  EXPECT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(VLTReadFileBytes(first), jpeg);
  EXPECT_EQ(VLTReadFileBytes(last), tiff);
}

TEST_F(VLTToolTest, InspectTellsFormatSizeAndPayloadWithoutAPassword) {
  const fs::path clear = write("clear.jpg", smoothJPEG());
  const fs::path sealed = write("sealed.png", VLTMakeRGBPNG(40, 30, true, 9, 500));
  // Sealed by the first form: sized, as long as the IDAT data it replaced.
  const fs::path firstForm = write(
      "first-form.png", VLTReadFileBytes(fs::path(VLT_SEALED_FIXTURES_DIR) / "v1" / "png-stored-sized.sealed.png"));
  const fs::path text = write("notes.txt", Bytes{'h', 'i'});
  ASSERT_EQ(runWithPassword({"seal", sealed.string()}).status, 0);

  // Inspect needs no password. Status is 1 only because notes.txt is not a picture, and the report
  // lines come in argument order.
  const ToolRun run = runTool({"inspect", clear.string(), sealed.string(), firstForm.string(), text.string()});
  EXPECT_EQ(run.status, 1);
  std::istringstream lines(run.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, clear.string() + ": JPEG 64x48, clear");
  std::getline(lines, line);
  EXPECT_TRUE(contains(line, sealed.string() + ": PNG 40x30, sealed image chunks (1 vlSd chunk, data from offset "))
      << line;
  EXPECT_TRUE(contains(line, ", version 2")) << line;
  std::getline(lines, line);
  EXPECT_TRUE(contains(line, firstForm.string() + ": PNG 24x16, sealed in the first IDAT chunk at offset 41: sized payload of "))
      << line;
  EXPECT_TRUE(contains(line, "(fill ")) << line;
  EXPECT_EQ(run.err, text.string() + ": not a picture file (plain text)\nvaultshot-tool: 1 of 4 files failed\n");
}

TEST_F(VLTToolTest, PasswordComesFromTheFirstLineOfStandardInputOnly) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);

  // The longest password there can be: a CR LF line end is no part of it, and the lines after
  // the first are ignored.
  const std::string longest = "pass word " + std::string(4096 - 10, 'w');
  ASSERT_EQ(runTool({"seal", "--password-stdin", file.string()}, longest + "\r\nother\n").status, 0);
  // Unsealing reads the same password from input with no line end at all, so a last line without a
  // newline is accepted.
  EXPECT_EQ(runTool({"unseal", "--password-stdin", file.string()}, longest).status, 0);
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  // Nothing after the first line is even read, so no buffer of the tool holds it and a script's
  // further input stays for whatever reads it next.
  EXPECT_EQ(inputLeftUnread({"seal", "--password-stdin", file.string()}, "pw\nthe rest\n"), "the rest\n");
  // Unsealing with "pw" restores the file, which shows that the earlier seal read just "pw" from
  // its first line.
  EXPECT_EQ(runTool({"unseal", "--password-stdin", file.string()}, "pw\n").status, 0);

  struct Refusal {
    std::vector<std::string> arguments;
    std::string input;
    std::string error;
  };
  // Every refusal is expected to exit with status 2 and touch nothing. The string with a zero byte
  // is built with its length, 4, because a plain C string would end at the zero. 4097 bytes is one
  // over the limit.
  const Refusal refusals[] = {
      {{"seal", "--password-stdin", file.string()}, "\n", "the password is empty"},
      {{"seal", "--password-stdin", file.string()}, "", "the password is empty"},
      {{"seal", "--password-stdin", file.string()}, std::string(4097, 'x') + "\n", "the password is longer than 4096 bytes"},
      {{"seal", "--password-stdin", file.string()}, std::string("a\0b\n", 4), "the password contains a zero byte"},
      {{"seal", file.string()}, kPassword, "there is no terminal to ask for the password on"},
      {{"seal", "--password-file", (_dir / "missing").string(), file.string()}, "", "the password file cannot be opened: No such file or directory"},
      {{"seal", "--password-file", _dir.path().string(), file.string()}, "", "the password cannot be read: Is a directory"},
      {{"seal", "--password-fd", "9", file.string()}, "", "--password-fd 9: no such open file descriptor"},
      {{"seal", "--password", kPassword, file.string()}, "", "never taken from the command line"},
  };
  for (const Refusal& refusal : refusals) {
    const ToolRun run = runTool(refusal.arguments, refusal.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.err, refusal.error)) << run.err;
  }
  // None of the refusals changed the file.
  EXPECT_EQ(VLTReadFileBytes(file), plain);
}

TEST_F(VLTToolTest, TheTerminalAsksWithoutEchoTwiceWhenSealingAndShowsProgress) {
  const Bytes plain = smoothJPEG();
  const fs::path first = write("a.jpg", plain);
  const fs::path second = write("b.jpg", plain);

  // A slip asks both again, three times in all; then nothing is done, and it is no usage error.
  const ToolRun slips = runOnTerminal({"seal", first.string()}, {{"Password: ", "one"}, {"Password again: ", "two"},
                                                                  {"Password: ", "one"}, {"Password again: ", "two"},
                                                                  {"Password: ", "one"}, {"Password again: ", "two"}});
  EXPECT_EQ(slips.status, 2);
  EXPECT_TRUE(contains(slips.out, "The passwords differ; type them again.")) << slips.out;
  EXPECT_TRUE(contains(slips.out, "the two passwords differed 3 times; nothing was done")) << slips.out;
  EXPECT_FALSE(contains(slips.out, "--help")) << slips.out;
  EXPECT_EQ(VLTReadFileBytes(first), plain);
  // One slip followed by a matching pair succeeds. Unsealing with "right" from standard input
  // proves the second pair's password was the one used.
  const ToolRun slipThenRight = runOnTerminal({"seal", first.string()}, {{"Password: ", "one"}, {"Password again: ", "two"},
                                                                         {"Password: ", "right"}, {"Password again: ", "right"}});
  EXPECT_EQ(slipThenRight.status, 0) << slipThenRight.out;
  ASSERT_EQ(runTool({"unseal", "--password-stdin", first.string()}, "right\n").status, 0);
  EXPECT_EQ(VLTReadFileBytes(first), plain);

  // `out` holds everything the terminal showed. The typed password never appearing in it shows the
  // input was not echoed.
  const ToolRun sealed = runOnTerminal({"seal", first.string(), second.string()},
                                       {{"Password: ", "on the terminal"}, {"Password again: ", "on the terminal"}});
  EXPECT_EQ(sealed.status, 0) << sealed.out;
  EXPECT_FALSE(contains(sealed.out, "on the terminal")) << sealed.out;
  EXPECT_TRUE(contains(sealed.out, "[2/2] sealing " + second.string())) << sealed.out;
  EXPECT_TRUE(contains(sealed.out, second.string() + ": sealed")) << sealed.out;

  // Unsealing asks once.
  const ToolRun unsealed = runOnTerminal({"unseal", first.string(), second.string()}, {{"Password: ", "on the terminal"}});
  EXPECT_EQ(unsealed.status, 0) << unsealed.out;
  EXPECT_FALSE(contains(unsealed.out, "Password again")) << unsealed.out;
  EXPECT_EQ(VLTReadFileBytes(first), plain);
  EXPECT_EQ(VLTReadFileBytes(second), plain);
}

// While the tool waits for a password, it can leave no core file behind.
TEST_F(VLTToolTest, TheRunningToolHasNoCoreSizeLimitLeft) {
  const fs::path file = write("photo.jpg", smoothJPEG());
  std::string limits;
  // The limits file is read from /proc while the tool waits at its prompt. This is the point where
  // a password is about to be held in memory.
  const ToolRun run = runOnTerminal({"unseal", file.string()}, {{"Password: ", "anything"}}, [&](pid_t tool) {
    std::ifstream stream("/proc/" + std::to_string(tool) + "/limits");
    std::ostringstream text;
    text << stream.rdbuf();
    limits = text.str();
  });
  // A status other than -1 means the tool ended by itself rather than being killed at the
  // deadline. `limits` was therefore read while it was really waiting.
  EXPECT_NE(run.status, -1) << run.out;
  // Both the soft and the hard core file size limits must be 0.
  EXPECT_TRUE(std::regex_search(limits, std::regex(R"(Max core file size +0 +0 +bytes)"))) << limits;
}

TEST_F(VLTToolTest, UsageErrorsExitWithTwoAndTouchNothing) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);
  // Each case is wrong on the command line alone. There are missing or unknown commands and
  // options, options that do not fit the command, `-q` with `-v`, two password sources, and
  // descriptor numbers that are not a number or are negative.
  const std::vector<std::string> cases[] = {
      {},
      {"shred", file.string()},
      {"seal"},
      {"seal", "--output", (_dir / "x.jpg").string(), file.string(), file.string()},
      {"seal", "--hint", "dog", file.string()},
      {"unseal", "--thumbnail", file.string()},
      {"inspect", "--password-stdin", file.string()},
      {"seal", "--frobnicate", file.string()},
      {"seal", "-q", "-v", file.string()},
      {"inspect", "--verbose", file.string()},
      {"seal", "--password-stdin", "--password-file", file.string(), file.string()},
      {"seal", "--password-fd", "3x", file.string()},
      {"seal", "--password-fd", "-1", file.string()},
      {"inspect", "--password-fd", "0", file.string()},
  };
  for (const auto& arguments : cases) {
    // A password is supplied on standard input anyway, so that no case fails merely for lacking
    // one.
    const ToolRun run = runTool(arguments, std::string(kPassword) + "\n");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "Try 'vaultshot-tool --help'.")) << run.err;
  }
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  // Not even the x.jpg named by `--output` was created.
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"photo.jpg"});

  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "Usage: vaultshot-tool seal")) << help.out;
}

TEST_F(VLTToolTest, ASealedFileKeepsItsOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const fs::path file = write("photo.jpg", smoothJPEG());
  // The owner and group ids need not belong to real accounts. Mode 0640 is owner read and write,
  // group read.
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(runWithPassword({"seal", file.string()}).status, 0);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  // The mask keeps the permission, setuid, setgid and sticky bits, and drops the file type bits.
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(VLTToolTest, NoWorkingFolderStaysBesideTheFileWhenTheTemporaryFolderIsElsewhere) {
  struct stat here {}, shared {};
  // The test runs only when /dev/shm is on a different device from the test folder. A working file
  // made there could then not simply be renamed over the photo.
  if (::stat(_dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shared) != 0 || here.st_dev == shared.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  const Bytes plain = VLTMakeRGBPNG(40, 30, true, 9, 500);
  const fs::path file = write("photo.png", plain);

  // Sealing and unsealing, each followed by a listing, show that no working folder is left beside
  // the photo when the tool works across file systems.
  ASSERT_EQ(runTool({"seal", "--password-stdin", file.string()}, "pw\n", "/dev/shm").status, 0);
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"photo.png"});
  ASSERT_EQ(runTool({"unseal", "--password-stdin", file.string()}, "pw\n", "/dev/shm").status, 0);
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"photo.png"});
}

TEST_F(VLTToolTest, ASymbolicLinkSealsTheFileItNames) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);
  const fs::path link = _dir / "link.jpg";
  fs::create_symlink(file, link);

  // The link stays a symbolic link, rather than being replaced by a regular file, while the file
  // it names is the one sealed.
  ASSERT_EQ(runWithPassword({"seal", link.string()}).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(contains(inspect(file), "sealed in the scan data"));
  ASSERT_EQ(runWithPassword({"unseal", link.string()}).status, 0);
  EXPECT_EQ(VLTReadFileBytes(file), plain);
}

TEST_F(VLTToolTest, PasswordComesFromAFileOrAnInheritedDescriptor) {
  const Bytes plain = noisyJPEG();
  const fs::path file = write("photo.jpg", plain);
  // The file's first line is "from f", ended by CR LF. The second line "x" must be ignored by
  // every source.
  const fs::path passwordFile = write("password.txt", Bytes{'f', 'r', 'o', 'm', ' ', 'f', '\r', '\n', 'x', '\n'});
  const std::string tool = VLT_TOOL_PROGRAM;

  // Each seals with one source and unseals with another: all read the same first line.
  struct Source {
    std::string shellWords;  // the options, and the redirections that go with them
  };
  // Four ways to pass the same line: a named file, descriptor 3, standard input given as
  // descriptor 0, and descriptor 5 fed by process substitution.
  const Source sources[] = {
      {"--password-file '" + passwordFile.string() + "'"},
      {"--password-fd 3 3<'" + passwordFile.string() + "'"},
      {"--password-fd 0 <'" + passwordFile.string() + "'"},
      {"--password-fd 5 5< <(printf 'from f\\n')"},
  };
  for (std::size_t at = 0; at < std::size(sources); ++at) {
    const Source& sealing = sources[at];
    // Each source unseals what the one before it sealed, going round (0 to 1, 1 to 2, 2 to 3, 3 to
    // 0), so every source is used for both sealing and unsealing.
    const Source& unsealing = sources[(at + 1) % std::size(sources)];
    SCOPED_TRACE(sealing.shellWords + " / " + unsealing.shellWords);
    // Paths are put in single quotes so bash passes them as one word, even with spaces.
    const ToolRun sealed = runShell("'" + tool + "' seal " + sealing.shellWords + " '" + file.string() + "'");
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_TRUE(contains(inspect(file), "sealed in the scan data"));
    const ToolRun unsealed = runShell("'" + tool + "' unseal " + unsealing.shellWords + " '" + file.string() + "'");
    ASSERT_EQ(unsealed.status, 0) << unsealed.err;
    EXPECT_EQ(VLTReadFileBytes(file), plain);
  }
  // The password is never shown, whatever goes wrong.
  const ToolRun wrong = runShell("'" + tool + "' unseal --password-file '" + passwordFile.string() + "' '" + file.string() + "'");
  EXPECT_EQ(wrong.status, 1);
  EXPECT_FALSE(contains(wrong.out + wrong.err, "from f")) << wrong.err;
}

TEST_F(VLTToolTest, QuietSaysOnlyWhatFailedAndVerboseAddsSizeAndTime) {
  const fs::path photo = write("photo.png", VLTMakeRGBPNG(40, 30, true, 9, 500));
  const fs::path text = write("notes.txt", Bytes{'h', 'i', '\n'});

  // With `-q`, standard output stays empty, but each failure and the summary still go to standard
  // error. The picture is still sealed.
  const ToolRun quiet = runWithPassword({"seal", "-q", photo.string(), text.string()});
  EXPECT_EQ(quiet.status, 1);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, text.string() + ": not a picture file (plain text)\nvaultshot-tool: 1 of 2 files failed\n");
  EXPECT_TRUE(contains(inspect(photo), "sealed image chunks"));
  const ToolRun quietInspect = runTool({"inspect", "--quiet", photo.string()});
  EXPECT_EQ(quietInspect.status, 0);
  EXPECT_EQ(quietInspect.out + quietInspect.err, "");

  const ToolRun verbose = runWithPassword({"unseal", "-v", photo.string()});
  EXPECT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_TRUE(std::regex_match(verbose.out, std::regex(".*/photo\\.png: unsealed \\([0-9.]+ (bytes|kB|MB) in [0-9]+\\.[0-9]{2} s\\)\n")))
      << verbose.out;
}

// Files not worth a password are told in plain words: what is no picture at all, and a picture
// of a type the tool cannot seal.
TEST_F(VLTToolTest, FilesThatAreNoSealablePictureAreToldInPlainWords) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::string message;
    std::string coverMessage;  // for seal --thumbnail
  };
  // Text and random bytes are reported as not pictures, and the GIF as a picture type the tool
  // cannot seal. `coverMessage` is filled only where sealing with `--thumbnail` says more; an
  // empty one means the same message.
  const Case cases[] = {
      {"notes.txt", {'d', 'e', 'a', 'r', ' ', 'd', 'i', 'a', 'r', 'y', '\n'}, "not a picture file (plain text)", {}},
      {"anim.gif", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}, "Unsupported photo type: GIF image",
       "Unsupported photo type: GIF image (no cover can be made for it)"},
      {"noise.bin", VLTRandomBytes(3000, 11), "not a picture file", {}},
  };
  for (const Case& check : cases) {
    SCOPED_TRACE(check.name);
    const fs::path file = write(check.name, check.bytes);
    // Inspect, seal, unseal and seal `--thumbnail` must each fail with status 1 and the same kind
    // of message.
    const std::pair<std::vector<std::string>, std::string> runs[] = {
        {{"inspect", file.string()}, check.message},
        {{"seal", "--password-stdin", file.string()}, check.message},
        {{"unseal", "--password-stdin", file.string()}, check.message},
        {{"seal", "--password-stdin", "--thumbnail", file.string()},
         check.coverMessage.empty() ? check.message : check.coverMessage},
    };
    for (const auto& [arguments, message] : runs) {
      const ToolRun run = runTool(arguments, "pw\n");
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.err, file.string() + ": " + message + "\n");
    }
    // None of the four runs changed the file.
    EXPECT_EQ(VLTReadFileBytes(file), check.bytes);
  }
}

// A signal lets the file being worked on finish, starts no other, and ends the tool with the
// status a shell expects of a program the signal stopped.
TEST_F(VLTToolTest, AnInterruptEndsWithTheSignalsStatusAndEveryFileWhole) {
  struct Case {
    int signalNumber;
    int status;
  };
  // A program ended by a signal is expected to exit with 128 plus the signal number: SIGINT is 2,
  // giving 130, and SIGTERM is 15, giving 143.
  const Case cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
  const Bytes plain = noisyJPEG();
  for (const Case& check : cases) {
    SCOPED_TRACE(check.status);
    std::vector<std::string> arguments = {"seal", "--password-stdin"};
    std::vector<fs::path> files;
    for (int index = 0; index < 100; ++index) {  // far more than one signal's delivery takes
      files.push_back(write("photo-" + std::to_string(index) + ".jpg", plain));
      arguments.push_back(files.back().string());
    }
    // "Password" plus newline is passed as standard input for the tool started in the background,
    // and the test fails here if it could not be started.
    const auto process = startTool(arguments, std::string(kPassword) + "\n");
    ASSERT_TRUE(process);
    // Once the first file is done, the run is surely among its files.
    while (!process->canReadLine() && process->state() == QProcess::Running) process->waitForReadyRead(1000);
    ::kill(static_cast<pid_t>(process->processId()), check.signalNumber);
    const ToolRun run = finishTool(*process);
    EXPECT_EQ(run.status, check.status) << run.err;
    // At least one file after the interrupted one is reported as not processed.
    EXPECT_TRUE(contains(run.err, ": not processed: interrupted\n")) << run.err;
    std::size_t sealed = 0;
    // Every file that changed must be reported as sealed and must unseal back to the original
    // bytes. Files still equal to the original were never touched, so no file is left half
    // written.
    for (const fs::path& file : files) {
      if (VLTReadFileBytes(file) == plain) continue;
      ++sealed;
      EXPECT_TRUE(contains(run.out, file.string() + ": sealed\n")) << file;
      ASSERT_EQ(runWithPassword({"unseal", file.string()}).status, 0);
      EXPECT_EQ(VLTReadFileBytes(file), plain);
    }
    // At least the first file finished, and the signal stopped the run before all 100 were done.
    EXPECT_GE(sealed, 1u);
    EXPECT_LT(sealed, files.size());
    // The files are removed so the next signal starts on fresh copies, and the tool's temporary
    // folder must be empty after each interrupted run.
    for (const fs::path& file : files) fs::remove(file);
    EXPECT_TRUE(fs::is_empty(toolTemporaryFolder()));
  }
}

}  // namespace
