// An error a workflow reports to the user: its domain and code, and two texts, already
// localized: what went wrong and what to do about it.
#pragma once

#include <QString>

inline const QString kVLTErrorDomain = QStringLiteral("VaultshotErrorDomain");
inline const QString kVLTOSStatusErrorDomain = QStringLiteral("NSOSStatusErrorDomain");

struct VLTError {
  QString domain;
  int code = 0;
  QString localizedDescription;
  QString localizedRecoverySuggestion;
};
