// Hooks for the secret's own tests only.
#pragma once

#include <cstddef>

// Called with a secret's whole buffer just before its pages are given back, after the wipe:
// lets a test see what would be left in memory. Null: nothing is called.
using VLTSecretReleaseObserver = void (*)(const char* buffer, std::size_t length);
void _VLTSecretObserveReleaseForTesting(VLTSecretReleaseObserver observer) noexcept;
