// A password typed into a Qt text field, as a secret: the only way text of Qt's becomes one,
// so that no UTF-8 copy of it is left behind in memory.
#pragma once

#include "VLTSecret.h"

#include <QString>
#include <QStringView>
#include <optional>

// The UTF-8 form of `text`; nothing when it is longer than VLTSecret::kCapacity bytes or holds
// a zero character, which no password can.
std::optional<VLTSecret> VLTSecretFromQString(const QString& text);

// The number of bytes `text` takes in UTF-8, counted without making a copy of it (as
// QString::toUtf8 does: a lone surrogate becomes one '?').
qsizetype VLTUTF8Size(QStringView text) noexcept;
