// The encrypt and decrypt workflows over the library's current selection.
#include "VLTiPhotoCommunicator.h"

std::int32_t VLTiPhotoCommunicator::doEncryptCurrentSelectionWithPassword(const QString&, const QString&,
                                                                          VLTError*) {
  return kVLTResultGenericError;  // being written
}

std::int32_t VLTiPhotoCommunicator::doDecryptCurrentSelectionWithPassword(const QString&, VLTError*) {
  return kVLTResultGenericError;  // being written
}
