#include "VLTCoreDumps.h"

#include <sys/prctl.h>
#include <sys/resource.h>

bool VLTTurnOffCoreDumps() noexcept {
  // Both: the limit alone is ignored when the system pipes cores to a handler
  // (core_pattern "|..."), while a process that is not dumpable is never dumped at all.
  const bool notDumpable = ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
  const rlimit none{0, 0};
  const bool noCoreSize = ::setrlimit(RLIMIT_CORE, &none) == 0;
  return notDumpable && noCoreSize;
}
