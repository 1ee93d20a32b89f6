/*
 * Runs one parsed script statement against the library. It resolves the statement's photo set to
 * ids, then counts them, assigns or removes a keyword through the library, or asks views to reload
 * them. Each result pairs a count with an error text, and the count is 0 whenever the text is set.
 */
#include "IPScriptInterpreter.h"

#include "IPLibrary.h"
#include "IPSelection.h"

IPScriptInterpreter::IPScriptInterpreter(IPLibrary& library, IPSelection& selection)
    : _library(library), _selection(selection) {}

IPScriptResult IPScriptInterpreter::run(const QString& text) {
  const auto parsed = IPParseScript(text);
  if (const auto* syntaxError = std::get_if<IPScriptSyntaxError>(&parsed))
    return {0, syntaxError->message};
  return _run(std::get<IPScriptStatement>(parsed));
}

std::optional<QList<int>> IPScriptInterpreter::_photoIds(const IPPhotoQuery& set,
                                                         QString* error) const {
  const IPCatalogue& catalogue = _library.catalogue();
  QList<int> candidates;
  switch (set.source) {
    case IPPhotoQuery::Source::AllPhotos:
      // All photos includes those in the trash.
      for (const IPPhoto& photo : catalogue.photos()) candidates.append(photo.id);
      break;
    case IPPhotoQuery::Source::TrashAlbum:
      for (const IPPhoto& photo : catalogue.photos())
        if (photo.inTrash) candidates.append(photo.id);
      break;
    case IPPhotoQuery::Source::Selection:
      candidates = _selection.photoIds();
      break;
    case IPPhotoQuery::Source::NamedAlbum: {
      const std::optional<IPAlbum> album = catalogue.albumNamed(set.albumName);
      if (!album) {
        *error = QStringLiteral("Can't get album \"%1\".").arg(set.albumName);
        return std::nullopt;
      }
      candidates = album->photoIds;
      break;
    }
  }
  // Without a keyword filter the candidates are returned unchanged; with one, ids that have no
  // photo are dropped as well.
  if (!set.withKeyword) return candidates;
  QList<int> matching;
  for (int id : candidates) {
    const std::optional<IPPhoto> photo = catalogue.photo(id);
    if (photo && photo->keywords.contains(*set.withKeyword)) matching.append(id);
  }
  return matching;
}

IPScriptResult IPScriptInterpreter::_run(const IPScriptStatement& statement) {
  QString error;
  const std::optional<QList<int>> ids = _photoIds(statement.photos, &error);
  if (!ids) return {0, error};
  // The count is the size of the matched set, not how many photos actually changed.
  const int count = int(ids->size());
  switch (statement.verb) {
    case IPScriptStatement::Verb::Count:
      return {count, {}};
    case IPScriptStatement::Verb::AssignKeyword:
      // Assigning needs a defined keyword, while removing does not check this.
      if (!_library.catalogue().hasKeyword(statement.keyword))
        return {0, QStringLiteral("Can't get keyword \"%1\".").arg(statement.keyword)};
      if (!_library.assignKeyword(*ids, statement.keyword)) return {0, _library.lastError()};
      return {count, {}};
    case IPScriptStatement::Verb::RemoveKeyword:
      if (!_library.removeKeyword(*ids, statement.keyword)) return {0, _library.lastError()};
      return {count, {}};
    case IPScriptStatement::Verb::Reload:
      // Changes nothing in the catalogue; only photosReloaded is emitted.
      _library.reloadPhotos(*ids);
      return {count, {}};
  }
  // Reached only for a verb outside the listed cases.
  return {0, QStringLiteral("Unknown statement.")};
}
