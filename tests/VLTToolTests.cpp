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
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return "no pipe";
  (void)!::write(pipeEnds[1], input.data(), input.size());
  ::close(pipeEnds[1]);
  std::vector<std::string> words = {VLT_TOOL_PROGRAM};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings = {"TMPDIR=" + toolTemporaryFolder().string(),
                                       "XDG_RUNTIME_DIR=" + runtimeFolder().string()};
  for (char** setting = environ; *setting; ++setting)
    if (std::strncmp(*setting, "TMPDIR=", 7) != 0 && std::strncmp(*setting, "XDG_RUNTIME_DIR=", 16) != 0)
      settings.emplace_back(*setting);
  std::vector<char*> envp;
  for (auto& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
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
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  std::string left;
  char buffer[256];
  ssize_t got;
  while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) left.append(buffer, static_cast<std::size_t>(got));
  ::close(pipeEnds[0]);
  return left;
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
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  if (child < 0) return {};
  if (child == 0) {
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolRun run;
  std::size_t answered = 0;
  std::size_t searchedUpTo = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (;;) {
    if (answered < answers.size()) {
      const auto found = run.out.find(answers[answered].first, searchedUpTo);
      if (found != std::string::npos) {
        searchedUpTo = found + answers[answered].first.size();
        if (atPrompt) atPrompt(child);
        const std::string typed = answers[answered++].second + "\n";
        (void)!::write(terminal, typed.data(), typed.size());
        continue;
      }
    }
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
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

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
Bytes tiffWith(const Bytes& pixels) { return VLTMakeTiff({}, pixels); }
Bytes smoothTiff() {
  Bytes pixels(VLTTiffStripLength({}));
  for (std::size_t at = 0; at < pixels.size(); ++at) pixels[at] = static_cast<std::uint8_t>(at / 81);
  return tiffWith(pixels);
}
Bytes noisyTiff() { return tiffWith(VLTRandomBytes(VLTTiffStripLength({}), 7)); }

struct Fixture {
  const char* name;
  Bytes (*make)();
  const char* sealedPlace;  // what inspect says of the sealed file
};

const Fixture kFixtures[] = {
    {"photo.jpg", smoothJPEG, "JPEG 64x48, sealed in the scan data at offset "},
    {"noisy.jpg", noisyJPEG, "JPEG 64x48, sealed in the scan data at offset "},
    {"flat.png", [] { return VLTMakeRGBPNG(40, 30, false, 0, 1 << 16); }, "PNG 40x30, sealed image chunks (1 vlSd chunk"},
    {"photo.png", [] { return VLTMakeRGBPNG(40, 30, true, 9, 500); }, "PNG 40x30, sealed image chunks (1 vlSd chunk"},
    {"smooth.tif", smoothTiff, "TIFF 27x25, sealed in the image data (1 block of 1 image, the first at offset 8): sized"},
    {"noisy.tif", noisyTiff, "TIFF 27x25, sealed in the image data (1 block of 1 image, the first at offset 8) with a relocated IFD0 ("},
};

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
  for (const Fixture& fixture : kFixtures) {
    SCOPED_TRACE(fixture.name);
    const Bytes plain = fixture.make();
    const fs::path file = write(fixture.name, plain);

    const ToolRun sealed = runWithPassword({"seal", file.string()});
    ASSERT_EQ(sealed.status, 0) << sealed.err;
    EXPECT_EQ(sealed.out, file.string() + ": sealed\n");
    EXPECT_NE(VLTReadFileBytes(file), plain);
    EXPECT_TRUE(contains(inspect(file), fixture.sealedPlace)) << inspect(file);
    // Neither the working copies nor the clear bytes they held are left, beside the file or in
    // the temporary folder.
    EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{fixture.name});
    EXPECT_TRUE(fs::is_empty(toolTemporaryFolder()));

    const ToolRun unsealed = runWithPassword({"unseal", file.string()});
    ASSERT_EQ(unsealed.status, 0) << unsealed.err;
    EXPECT_EQ(unsealed.out, file.string() + ": unsealed\n");
    EXPECT_EQ(VLTReadFileBytes(file), plain);
    EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{fixture.name});
    fs::remove(file);
  }
}

TEST_F(VLTToolTest, SealsAThumbnailAsACoverAndUnsealsItByItself) {
  const Bytes plain = largeThumbnail();
  const fs::path file = write("IMG_0042.jpg", plain);

  const ToolRun sealed = runWithPassword({"seal", "--thumbnail", "--hint", "our dog", file.string()});
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_EQ(sealed.out, file.string() + ": sealed as a thumbnail\n");
  const std::string report = inspect(file);
  EXPECT_TRUE(contains(report, "JPEG 320x240, sealed thumbnail (3 APP7 segments")) << report;
  EXPECT_TRUE(contains(report, "payload of ")) << report;
  // The application's scratch files never meet the user's folder.
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"IMG_0042.jpg"});
  EXPECT_TRUE(fs::is_empty(toolTemporaryFolder()));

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
    EXPECT_EQ(run.err, check.arguments.back() + ": " + check.message + "\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(VLTReadFileBytes(clear), clearBytes);
  EXPECT_EQ(VLTReadFileBytes(sealed), sealedBytes);
  EXPECT_EQ(VLTReadFileBytes(damaged), damagedBytes);
  EXPECT_EQ(folderEntries(_dir.path()), (std::vector<std::string>{"clear.jpg", "damaged.jpg", "sealed.png"}));
}

TEST_F(VLTToolTest, AFileWithOtherHardLinksIsNotSealedInPlace) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);
  fs::create_hard_link(file, _dir / "other name.jpg");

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

  const ToolRun run = runWithPassword(
      {"seal", first.string(), text.string(), missing.string(), folder.string(), last.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, first.string() + ": sealed\n" + last.string() + ": sealed\n");
  EXPECT_EQ(run.err, text.string() + ": Unsupported photo type: public.plain-text\n" + missing.string() +
                         ": Photo file not found\n" + folder.string() +
                         ": Photo file not found: not a regular file\nvaultshot-tool: 3 of 5 files failed\n");
  EXPECT_EQ(VLTReadFileBytes(text), (Bytes{'h', 'i', '\n'}));
  EXPECT_FALSE(fs::exists(missing));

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
  EXPECT_EQ(run.err, text.string() + ": Unsupported photo type: public.plain-text\nvaultshot-tool: 1 of 4 files failed\n");
}

TEST_F(VLTToolTest, PasswordComesFromTheFirstLineOfStandardInputOnly) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);

  // The longest password there can be: a CR LF line end is no part of it, and the lines after
  // the first are ignored.
  const std::string longest = "pass word " + std::string(4096 - 10, 'w');
  ASSERT_EQ(runTool({"seal", "--password-stdin", file.string()}, longest + "\r\nother\n").status, 0);
  EXPECT_EQ(runTool({"unseal", "--password-stdin", file.string()}, longest).status, 0);
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  // Nothing after the first line is even read, so no buffer of the tool holds it and a script's
  // further input stays for whatever reads it next.
  EXPECT_EQ(inputLeftUnread({"seal", "--password-stdin", file.string()}, "pw\nthe rest\n"), "the rest\n");
  EXPECT_EQ(runTool({"unseal", "--password-stdin", file.string()}, "pw\n").status, 0);

  struct Refusal {
    std::vector<std::string> arguments;
    std::string input;
    std::string error;
  };
  const Refusal refusals[] = {
      {{"seal", "--password-stdin", file.string()}, "\n", "the password is empty"},
      {{"seal", "--password-stdin", file.string()}, "", "the password is empty"},
      {{"seal", "--password-stdin", file.string()}, std::string(4097, 'x') + "\n", "the password is longer than 4096 bytes"},
      {{"seal", "--password-stdin", file.string()}, std::string("a\0b\n", 4), "the password contains a zero byte"},
      {{"seal", file.string()}, kPassword, "there is no terminal to ask for the password on"},
      {{"seal", "--password", kPassword, file.string()}, "", "never taken from the command line"},
  };
  for (const Refusal& refusal : refusals) {
    const ToolRun run = runTool(refusal.arguments, refusal.input);
    EXPECT_EQ(run.status, 2);
    EXPECT_TRUE(contains(run.err, refusal.error)) << run.err;
  }
  EXPECT_EQ(VLTReadFileBytes(file), plain);
}

TEST_F(VLTToolTest, TheTerminalAsksWithoutEchoTwiceWhenSealingAndShowsProgress) {
  const Bytes plain = smoothJPEG();
  const fs::path first = write("a.jpg", plain);
  const fs::path second = write("b.jpg", plain);

  const ToolRun slip = runOnTerminal({"seal", first.string()}, {{"Password: ", "typed once"}, {"Password again: ", "typed twice"}});
  EXPECT_EQ(slip.status, 2);
  EXPECT_TRUE(contains(slip.out, "the two passwords differ")) << slip.out;
  EXPECT_EQ(VLTReadFileBytes(first), plain);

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
  const ToolRun run = runOnTerminal({"unseal", file.string()}, {{"Password: ", "anything"}}, [&](pid_t tool) {
    std::ifstream stream("/proc/" + std::to_string(tool) + "/limits");
    std::ostringstream text;
    text << stream.rdbuf();
    limits = text.str();
  });
  EXPECT_NE(run.status, -1) << run.out;
  EXPECT_TRUE(std::regex_search(limits, std::regex(R"(Max core file size +0 +0 +bytes)"))) << limits;
}

TEST_F(VLTToolTest, UsageErrorsExitWithTwoAndTouchNothing) {
  const Bytes plain = smoothJPEG();
  const fs::path file = write("photo.jpg", plain);
  const std::vector<std::string> cases[] = {
      {},
      {"shred", file.string()},
      {"seal"},
      {"seal", "--output", (_dir / "x.jpg").string(), file.string(), file.string()},
      {"seal", "--hint", "dog", file.string()},
      {"unseal", "--thumbnail", file.string()},
      {"inspect", "--password-stdin", file.string()},
      {"seal", "--frobnicate", file.string()},
  };
  for (const auto& arguments : cases) {
    const ToolRun run = runTool(arguments, std::string(kPassword) + "\n");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_TRUE(contains(run.err, "Try 'vaultshot-tool --help'.")) << run.err;
  }
  EXPECT_EQ(VLTReadFileBytes(file), plain);
  EXPECT_EQ(folderEntries(_dir.path()), std::vector<std::string>{"photo.jpg"});

  const ToolRun help = runTool({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(contains(help.out, "Usage: vaultshot-tool seal")) << help.out;
}

TEST_F(VLTToolTest, ASealedFileKeepsItsOwnerAndPermissions) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const fs::path file = write("photo.jpg", smoothJPEG());
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_EQ(runWithPassword({"seal", file.string()}).status, 0);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 4321u);
  EXPECT_EQ(status.st_gid, 4322u);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
}

TEST_F(VLTToolTest, NoWorkingFolderStaysBesideTheFileWhenTheTemporaryFolderIsElsewhere) {
  struct stat here {}, shared {};
  if (::stat(_dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shared) != 0 || here.st_dev == shared.st_dev)
    GTEST_SKIP() << "needs /dev/shm on another file system";
  const Bytes plain = VLTMakeRGBPNG(40, 30, true, 9, 500);
  const fs::path file = write("photo.png", plain);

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

  ASSERT_EQ(runWithPassword({"seal", link.string()}).status, 0);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(contains(inspect(file), "sealed in the scan data"));
  ASSERT_EQ(runWithPassword({"unseal", link.string()}).status, 0);
  EXPECT_EQ(VLTReadFileBytes(file), plain);
}

}  // namespace
