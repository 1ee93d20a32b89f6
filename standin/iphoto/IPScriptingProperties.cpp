/*
 * Answers script property reads for photos and albums from two fixed tables. Each row pairs a
 * readable name, a four-character code and a getter. Both public functions share one lookup, which
 * walks a table in order and calls the getter of the first row whose name or code matches the
 * request exactly, case included.
 */
#include "IPScriptingProperties.h"

#include <functional>

namespace {

template <typename Object>
struct Property {
  const char* name;
  const char* code;
  std::function<QVariant(const Object&)> value;
};

const Property<IPPhoto> kPhotoProperties[] = {
    {"id", "ID  ", [](const IPPhoto& p) { return QVariant(p.id); }},
    {"name", "pnam", [](const IPPhoto& p) { return QVariant(p.name); }},
    {"keywords", "kwds", [](const IPPhoto& p) { return QVariant(p.keywords); }},
    {"imagePath", "ipth", [](const IPPhoto& p) { return QVariant(p.imagePath); }},
    {"thumbnailPath", "itpt", [](const IPPhoto& p) { return QVariant(p.thumbnailPath); }},
    {"originalPath", "opth", [](const IPPhoto& p) { return QVariant(p.originalPath); }},
};

const Property<IPAlbum> kAlbumProperties[] = {
    {"id", "ID  ", [](const IPAlbum& a) { return QVariant(a.id); }},
    {"name", "pnam", [](const IPAlbum& a) { return QVariant(a.name); }},
    {"photos", "phts", [](const IPAlbum& a) { return QVariant::fromValue(a.photoIds); }},
};

template <typename Object, std::size_t N>
std::optional<QVariant> _lookUp(const Property<Object> (&table)[N], const Object& object,
                                const QString& nameOrCode) {
  // An unknown property gives nullopt rather than an empty QVariant, so callers can tell it apart
  // from a property whose value is empty.
  for (const Property<Object>& property : table)
    if (nameOrCode == QLatin1String(property.name) || nameOrCode == QLatin1String(property.code))
      return property.value(object);
  return std::nullopt;
}

}  // namespace

std::optional<QVariant> IPPhotoPropertyValue(const IPPhoto& photo, const QString& nameOrCode) {
  return _lookUp(kPhotoProperties, photo, nameOrCode);
}

std::optional<QVariant> IPAlbumPropertyValue(const IPAlbum& album, const QString& nameOrCode) {
  return _lookUp(kAlbumProperties, album, nameOrCode);
}
