// The desktop entry that lets the photo library application be found by its bundle identifier:
// installed into the XDG applications folder, running the built program, carrying its version.
#include "VLTTestSupport.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Splits an Exec value into arguments the way a launcher does: the string escapes first, then
// the quoting of arguments, then "%%".
QStringList _execArguments(QString value) {
  value.replace(QLatin1String("\\\\"), QLatin1String("\\"));
  QStringList arguments;
  QString current;
  bool quoted = false, inArgument = false;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const QChar c = value[i];
    if (quoted && c == QLatin1Char('\\') && i + 1 < value.size()) {
      current += value[++i];
    } else if (c == QLatin1Char('"')) {
      quoted = !quoted;
      inArgument = true;
    } else if (c == QLatin1Char(' ') && !quoted) {
      if (inArgument) arguments.append(current);
      current.clear();
      inArgument = false;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) arguments.append(current);
  for (QString& argument : arguments) argument.replace(QLatin1String("%%"), QLatin1String("%"));
  return arguments;
}

TEST(StandinDesktopEntry, InstallsAnEntryThatRunsTheBuiltProgramOnTheLibrary) {
  VLTTestTempDir data;
  const QString program = QStringLiteral(VLT_STANDIN_PROGRAM);
  const QString buildDir = program.section(QLatin1Char('/'), 0, -4);
  const QString library = QString::fromStdString((data / "My \"Photos\" $HOME 100%\\x").string());

  QProcess install;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("XDG_DATA_HOME", QString::fromStdString(data.path().string()));
  install.setProcessEnvironment(environment);
  install.start("bash", {VLT_SOURCE_DIR "/scripts/install-standin-desktop-entry.sh", "--build-dir",
                         buildDir, "--library", library});
  ASSERT_TRUE(install.waitForFinished(30000));
  ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

  const std::vector<std::uint8_t> bytes =
      VLTReadFileBytes(data / "applications" / "com.apple.iPhoto.desktop");
  const QStringList lines = QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size())).split('\n');
  EXPECT_EQ(lines.first(), "[Desktop Entry]");
  EXPECT_TRUE(lines.contains("X-Bundle-Version=9.6"));
  EXPECT_TRUE(lines.contains("X-Bundle-Identifier=com.apple.iPhoto"));
  const QStringList exec = lines.filter(QRegularExpression("^Exec="));
  ASSERT_EQ(exec.size(), 1);
  EXPECT_EQ(_execArguments(exec.first().mid(5)), (QStringList{program, "--library", library}));
}

}  // namespace
