#include "IPSelection.h"

#include "IPLibrary.h"

IPSelection::IPSelection(IPLibrary& library) : _library(library) {
  _objects = _existing(library.catalogue().storedSelection());
}

IPObjectSpecifierList IPSelection::_existing(const IPObjectSpecifierList& objects) const {
  IPObjectSpecifierList existing;
  const IPCatalogue& catalogue = _library.catalogue();
  for (const IPObjectSpecifier& object : objects) {
    const bool exists = (object.isPhoto() && catalogue.photo(object.id)) ||
                        (object.isAlbum() && catalogue.album(object.id));
    if (exists && !existing.contains(object)) existing.append(object);
  }
  return existing;
}

bool IPSelection::set(const IPObjectSpecifierList& objects) {
  const IPObjectSpecifierList existing = _existing(objects);
  if (existing != _objects) {
    _objects = existing;
    _library.storeSelection(_objects);
    emit changed();
  }
  return existing.size() == objects.size();
}

QList<int> IPSelection::photoIds() const {
  if (_objects.isEmpty()) return {};
  if (_objects.first().isAlbum()) {
    const std::optional<IPAlbum> album = _library.catalogue().album(_objects.first().id);
    return album ? album->photoIds : QList<int>();
  }
  QList<int> ids;
  for (const IPObjectSpecifier& object : _objects)
    if (object.isPhoto()) ids.append(object.id);
  return ids;
}
