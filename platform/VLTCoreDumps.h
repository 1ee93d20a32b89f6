// A process that holds a password must not leave it in a core file: the first thing each of
// our programs does is to turn core dumps off for itself.
#pragma once

// Makes the process not dumpable (no core file, no ptrace attach by the same user) and sets
// its core size limit to 0, soft and hard, so that no child can raise it again either. The
// process can still open its own /proc/self/fd entries. False when either call was refused.
bool VLTTurnOffCoreDumps() noexcept;
