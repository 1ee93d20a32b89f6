// What the main window works with, handed in so that tests can give it their own
// communicator, defaults, history and alerts.
#pragma once

#include "VLTError.h"

#include <QString>
#include <cstdint>
#include <functional>

class VLTAlertPresenter;
class VLTLogManager;
class VLTSecret;
class VLTUserDefaults;
class VLTiPhotoCommunicator;

// The two workflows over the library's selection; empty members call the communicator's.
struct VLTSelectionWorkflows {
  std::function<std::int32_t(const VLTSecret& password, const QString& hint, VLTError* error)> encrypt;
  std::function<std::int32_t(const VLTSecret& password, VLTError* error)> decrypt;
};

struct VLTMainWindowServices {
  VLTiPhotoCommunicator& communicator;
  VLTUserDefaults& defaults;
  VLTLogManager& history;
  VLTAlertPresenter& alerts;
  VLTSelectionWorkflows workflows;
  // Shows a file in the file manager; empty: VLTRevealInFileManager.
  std::function<void(const QString& path)> reveal;
};
