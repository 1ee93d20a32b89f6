// Reads script texts of the form
//   tell application "iPhoto" to <statement>
// where <statement> is one of
//   count <photos>
//   assign keyword "K" to <photos>
//   remove keyword "K" from <photos>
//   reload <photos>
// and <photos> is, optionally in parentheses,
//   photos [of trash album | of selection | of album "A"] [whose name of keywords contains "K"]
// Words are case-insensitive; "--" starts a comment that runs to the end of the line.
#pragma once

#include <QString>
#include <optional>
#include <variant>

struct IPPhotoQuery {
  enum class Source { AllPhotos, TrashAlbum, Selection, NamedAlbum };
  Source source = Source::AllPhotos;
  QString albumName;                     // for NamedAlbum
  std::optional<QString> withKeyword;    // "whose name of keywords contains"
};

struct IPScriptStatement {
  enum class Verb { Count, AssignKeyword, RemoveKeyword, Reload };
  Verb verb = Verb::Count;
  QString keyword;  // for AssignKeyword and RemoveKeyword
  IPPhotoQuery photos;
};

struct IPScriptSyntaxError {
  QString message;
};

std::variant<IPScriptStatement, IPScriptSyntaxError> IPParseScript(const QString& text);
