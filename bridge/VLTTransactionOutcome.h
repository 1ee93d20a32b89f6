// What became of a photo transaction's step: done, or the one reason it was not, in words the
// tool and the workflows can each turn into their message.
#pragma once

#include "VLTTypes.h"

#include <system_error>

enum class VLTTransactionProblem {
  none,
  unit,            // the processing unit refused or failed: `result` says how
  verification,    // the sealed copy does not give the file back byte for byte
  inUse,           // another run is sealing or restoring the file
  otherLinks,      // the file has other names, which would keep the clear picture
  writeProtected,  // the file or its folder may not be written
  noSpace,         // not enough space for the working copy
  changed,         // the file changed while it was being processed
  cannotReplace,   // the copy cannot take the file's place: `error` says why
};

struct [[nodiscard]] VLTTransactionOutcome {
  VLTTransactionProblem problem = VLTTransactionProblem::none;
  VLTResult result = kVLTResultOK;  // the unit's result for `unit`, else 2348 for a failure
  std::error_code error;            // the system's reason, where there is one

  bool ok() const noexcept { return problem == VLTTransactionProblem::none; }
};
