/*
 * Finds an application's desktop entry by bundle identifier, reads the command and version from
 * its main group, launches it detached, and compares dotted versions. Folders are searched in the
 * order _VLTApplicationFolders gives, and the first file that exists decides the result.
 */
#include "VLTLaunchServices.h"

#include "VLTFolders.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTextStream>

namespace {

QStringList _VLTApplicationFolders() {
  // The application-support folder comes first, so an entry there shadows the system ones.
  QStringList folders{VLTApplicationSupportFolder() + QStringLiteral("/applications")};
  QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
  if (dataDirs.isEmpty()) dataDirs = QStringLiteral("/usr/local/share:/usr/share");
  for (const auto& folder : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (folder.startsWith(QLatin1Char('/'))) folders.append(folder + QStringLiteral("/applications"));
  return folders;
}

// The Exec value split into words, honouring double quotes, without the %f, %U, ... codes.
QStringList _VLTSplitExec(const QString& exec) {
  QStringList words = QProcess::splitCommand(exec);
  // A field code is exactly two characters beginning with '%', such as "%f" or "%U". A literal
  // "%%" word is dropped too.
  words.removeIf([](const QString& word) { return word.size() == 2 && word.startsWith(QLatin1Char('%')); });
  return words;
}

std::optional<VLTApplicationRecord> _VLTReadDesktopEntry(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
  VLTApplicationRecord record;
  record.desktopEntryPath = path;
  bool inMainGroup = false;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine().trimmed();
    if (line.startsWith(QLatin1Char('['))) {
      // Only keys inside [Desktop Entry] count. Any other group header turns reading off until the
      // main group appears again.
      inMainGroup = line == QStringLiteral("[Desktop Entry]");
      continue;
    }
    if (!inMainGroup) continue;
    const auto equals = line.indexOf(QLatin1Char('='));
    // Lines with no '=', or with '=' first, are skipped, and so are blank lines.
    if (equals <= 0) continue;
    const QString key = line.left(equals).trimmed();
    const QString value = line.mid(equals + 1).trimmed();
    // A later Exec line replaces an earlier one.
    if (key == QStringLiteral("Exec")) record.command = _VLTSplitExec(value);
    if (key == QStringLiteral("X-Bundle-Version")) record.version = value;
  }
  if (record.command.isEmpty()) return std::nullopt;
  return record;
}

}  // namespace

std::optional<VLTApplicationRecord> VLTFindApplicationForBundleIdentifier(const QString& bundleIdentifier) {
  for (const auto& folder : _VLTApplicationFolders()) {
    const QString path = folder + QLatin1Char('/') + bundleIdentifier + QStringLiteral(".desktop");
    // This returns on the first existing file even when that file cannot be read or has no
    // command, so later folders are not searched.
    if (QFile::exists(path)) return _VLTReadDesktopEntry(path);
  }
  return std::nullopt;
}

bool VLTLaunchApplication(const VLTApplicationRecord& application) {
  if (application.command.isEmpty()) return false;
  QProcess process;
  process.setProgram(application.command.first());
  process.setArguments(application.command.mid(1));
  // The child reads its input from the null device rather than from this process's input.
  process.setStandardInputFile(QProcess::nullDevice());
  return process.startDetached();
}

int VLTCompareVersions(const QString& left, const QString& right) {
  const QStringList a = left.split(QLatin1Char('.'));
  const QStringList b = right.split(QLatin1Char('.'));
  // Missing parts count as 0, and parts that are not numbers convert to 0. So "1.2" equals
  // "1.2.0", and "9.6" against "10.0" compares 9 with 10 and gives -1.
  for (qsizetype i = 0; i < std::max(a.size(), b.size()); ++i) {
    const int x = i < a.size() ? a[i].toInt() : 0;
    const int y = i < b.size() ? b[i].toInt() : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}
