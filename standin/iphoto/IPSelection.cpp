/*
 * Holds the selected objects, filtered against the catalogue at every entry. The constructor and
 * set both pass their input through _existing, which keeps only objects that still exist, each
 * once and in their first order. set stores and announces the result only when it differs, and
 * photoIds turns the selection into photo ids.
 */
#include "IPSelection.h"

#include "IPLibrary.h"

IPSelection::IPSelection(IPLibrary& library) : _library(library) {
  _objects = _existing(library.catalogue().storedSelection());
}

bool IPSelection::_exists(const IPObjectSpecifier& object) const {
  const IPCatalogue& catalogue = _library.catalogue();
  return (object.isPhoto() && catalogue.photo(object.id)) ||
         (object.isAlbum() && catalogue.album(object.id));
}

IPObjectSpecifierList IPSelection::_existing(const IPObjectSpecifierList& objects) const {
  IPObjectSpecifierList existing;
  for (const IPObjectSpecifier& object : objects)
    if (_exists(object) && !existing.contains(object)) existing.append(object);
  return existing;
}

bool IPSelection::set(const IPObjectSpecifierList& objects) {
  const IPObjectSpecifierList existing = _existing(objects);
  if (existing != _objects) {
    _objects = existing;
    _library.storeSelection(_objects);
    emit changed();
  }
  // Checks the input rather than the filtered list, so a missing object makes the answer false
  // even though the rest was applied. Repeated objects alone keep it true.
  return std::all_of(objects.begin(), objects.end(),
                     [this](const IPObjectSpecifier& object) { return _exists(object); });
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
