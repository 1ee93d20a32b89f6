// The application's selection: photos, or one album, in order. It is the scripting selection,
// shared by the window and the bus, and kept in the catalogue across runs.
#pragma once

#include "IPObjectReference.h"

#include <QObject>

class IPLibrary;

class IPSelection : public QObject {
  Q_OBJECT
 public:
  // Starts from the selection stored in the library, without objects that no longer exist.
  explicit IPSelection(IPLibrary& library);

  const IPObjectSpecifierList& objects() const { return _objects; }
  // Objects that do not exist, and repeats, are dropped. Answers false when any did not exist.
  bool set(const IPObjectSpecifierList& objects);

  // The photos the selection stands for: a selected album's photos when the first object is an
  // album, otherwise the selected photos.
  QList<int> photoIds() const;

 signals:
  void changed();

 private:
  bool _exists(const IPObjectSpecifier& object) const;
  IPObjectSpecifierList _existing(const IPObjectSpecifierList& objects) const;

  IPLibrary& _library;
  IPObjectSpecifierList _objects;
};
