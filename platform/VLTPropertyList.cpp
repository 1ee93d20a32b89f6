/*
 * Reads and writes XML property lists through recursive value functions on Qt's streaming XML
 * reader and writer. The writer maps each QVariant by its type id and falls back to a string. The
 * reader dispatches on the element name. It rejects an unknown element, a dict entry with no key
 * or value, or an integer, real or date that does not parse. Writing goes through QSaveFile, so
 * the target is replaced only when the whole document is written.
 */
#include "VLTPropertyList.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTimeZone>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// The Z is literal text. Dates are converted to UTC before formatting, and whole seconds are the
// finest part kept.
constexpr auto kDateFormat = "yyyy-MM-ddTHH:mm:ssZ";

void _writeValue(QXmlStreamWriter& xml, const QVariant& value) {
  switch (value.typeId()) {
    case QMetaType::QVariantList:
      xml.writeStartElement("array");
      for (const auto& element : value.toList()) _writeValue(xml, element);
      xml.writeEndElement();
      break;
    case QMetaType::QVariantMap: {
      xml.writeStartElement("dict");
      const auto map = value.toMap();
      for (auto it = map.begin(); it != map.end(); ++it) {
        xml.writeTextElement("key", it.key());
        _writeValue(xml, it.value());
      }
      xml.writeEndElement();
      break;
    }
    case QMetaType::Bool:
      // Booleans are the empty elements <true/> and <false/>.
      xml.writeEmptyElement(value.toBool() ? "true" : "false");
      break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
      // All the integer types are written through a qint64.
      xml.writeTextElement("integer", QString::number(value.toLongLong()));
      break;
    case QMetaType::Double:
    case QMetaType::Float:
      // With 17 significant digits, the reader parses back the same double.
      xml.writeTextElement("real", QString::number(value.toDouble(), 'g', 17));
      break;
    case QMetaType::QDateTime:
      xml.writeTextElement("date", value.toDateTime().toUTC().toString(kDateFormat));
      break;
    case QMetaType::QByteArray:
      xml.writeTextElement("data", QString::fromLatin1(value.toByteArray().toBase64()));
      break;
    default:
      // Any other type, including QString, is written as its toString text.
      xml.writeTextElement("string", value.toString());
  }
}

// Reads the value whose start element the reader is on; nothing on malformed input.
std::optional<QVariant> _readValue(QXmlStreamReader& xml) {
  const auto name = xml.name();
  if (name == u"array") {
    QVariantList list;
    // readNextStartElement returns false on the array's end element and leaves the reader there,
    // where the caller's loop expects it.
    while (xml.readNextStartElement()) {
      auto element = _readValue(xml);
      if (!element) return std::nullopt;
      list.append(*element);
    }
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(list);
  }
  if (name == u"dict") {
    QVariantMap map;
    while (xml.readNextStartElement()) {
      // A dict's children must alternate key and value. Any other element where a key belongs
      // fails the whole read.
      if (xml.name() != u"key") return std::nullopt;
      const QString key = xml.readElementText();
      if (!xml.readNextStartElement()) return std::nullopt;
      auto element = _readValue(xml);
      if (!element) return std::nullopt;
      map.insert(key, *element);
    }
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(map);
  }
  if (name == u"true" || name == u"false") {
    const bool truth = name == u"true";
    // This moves past the empty element, so the enclosing loop's next readNextStartElement finds
    // the sibling.
    xml.skipCurrentElement();
    return QVariant(truth);
  }
  // readElementText leaves the reader on the end element, as the container loops expect.
  const QString text = xml.readElementText();
  if (xml.hasError()) return std::nullopt;
  if (name == u"string") return QVariant(text);
  if (name == u"integer") {
    bool ok = false;
    const qint64 number = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<QVariant>(number) : std::nullopt;
  }
  if (name == u"real") {
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    return ok ? std::optional<QVariant>(number) : std::nullopt;
  }
  if (name == u"date") {
    auto date = QDateTime::fromString(text.trimmed(), Qt::ISODate);
    if (!date.isValid()) return std::nullopt;
    return QVariant(date.toUTC());
  }
  if (name == u"data") return QVariant(QByteArray::fromBase64(text.toLatin1()));
  // Element names not handled above give nothing, which fails the enclosing container and the
  // file.
  return std::nullopt;
}

}  // namespace

std::optional<QVariant> VLTPropertyListRead(const QString& filePath) {
  QFile file(filePath);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QXmlStreamReader xml(&file);
  // The first start element must be plist, and the next one opens the root value.
  if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement())
    return std::nullopt;
  auto root = _readValue(xml);
  if (!root) return std::nullopt;
  xml.skipCurrentElement();  // </plist>
  while (!xml.atEnd()) xml.readNext();
  if (xml.hasError()) return std::nullopt;
  return root;
}

bool VLTPropertyListWrite(const QString& filePath, const QVariant& root,
                          std::optional<QFileDevice::Permissions> permissions) {
  QSaveFile file(filePath);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set on the temporary file, before anything is written to it, and kept by the rename.
  if (permissions && !file.setPermissions(*permissions)) return false;
  QXmlStreamWriter xml(&file);
  xml.setAutoFormatting(true);
  xml.setAutoFormattingIndent(-1);  // tabs, as property-list writers do
  xml.writeStartDocument();
  xml.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
  xml.writeStartElement("plist");
  xml.writeAttribute("version", "1.0");
  _writeValue(xml, root);
  xml.writeEndElement();
  xml.writeEndDocument();
  // Nothing is renamed into place when the writer reported an error; QSaveFile then discards its
  // temporary file when it goes out of scope.
  return !xml.hasError() && file.commit();
}
