// Hooks for the log's own tests only.
#pragma once

#include <cstddef>

// Closes the log file so the next message sets it up again, as a new run would.
void _VLTLogCloseForTesting() noexcept;

// The line buffer's capacity in bytes: it grows to the largest record and never shrinks.
std::size_t _VLTLogLineBufferCapacityForTesting() noexcept;
