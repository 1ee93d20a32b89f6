/*
 * Turns Qt text into a secret: the UTF-8 length is counted on the UTF-16 units, so text too long
 * or holding a zero is refused before any UTF-8 copy exists, and the one copy made is then wiped.
 */
#include "VLTSecretText.h"

#include <QByteArray>

std::optional<VLTSecret> VLTSecretFromQString(const QString& text) {
  if (VLTUTF8Size(text) > static_cast<qsizetype>(VLTSecret::kCapacity) || text.contains(QChar(0))) return std::nullopt;
  QByteArray utf8 = text.toUtf8();
  VLTSecret secret;
  for (const char byte : utf8) secret.append(byte);
  VLTWipeBuffer(utf8.data(), static_cast<std::size_t>(utf8.size()));
  return secret;
}

qsizetype VLTUTF8Size(QStringView text) noexcept {
  qsizetype size = 0;
  for (qsizetype at = 0; at < text.size(); ++at) {
    const char16_t unit = text[at].unicode();
    if (unit < 0x80) size += 1;
    else if (unit < 0x800) size += 2;
    else if (!QChar::isSurrogate(unit)) size += 3;
    else if (QChar::isHighSurrogate(unit) && at + 1 < text.size() && QChar::isLowSurrogate(text[at + 1].unicode())) {
      // A valid surrogate pair is one code point, four bytes in UTF-8, so its low half is skipped.
      size += 4;
      ++at;
    } else size += 1;  // a lone surrogate, which Qt writes as '?'
  }
  return size;
}
