// Build tool: renders the application's SVG icon as PNG files for the icon theme's fixed sizes,
// with Qt's own SVG image plugin, so the build needs no other renderer.
//   vlt_render_icon SVG OUTPUT-FOLDER NAME SIZE...   writes OUTPUT-FOLDER/<S>x<S>/apps/NAME.png
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() < 5) {
    std::fprintf(stderr, "usage: vlt_render_icon SVG OUTPUT-FOLDER NAME SIZE...\n");
    return 2;
  }
  for (const QString& sizeText : arguments.mid(4)) {
    const int size = sizeText.toInt();
    QImageReader reader(arguments[1], "svg");
    reader.setScaledSize(QSize(size, size));
    const QImage image = reader.read();
    if (image.isNull() || image.size() != QSize(size, size)) {
      std::fprintf(stderr, "vlt_render_icon: cannot render %s at %d px: %s (is the Qt SVG plugin installed?)\n",
                   qPrintable(arguments[1]), size, qPrintable(reader.errorString()));
      return 1;
    }
    const QString folder = QStringLiteral("%1/%2x%2/apps").arg(arguments[2]).arg(size);
    const QString file = folder + QLatin1Char('/') + arguments[3] + QStringLiteral(".png");
    if (!QDir().mkpath(folder) || !image.save(file, "PNG")) {
      std::fprintf(stderr, "vlt_render_icon: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
