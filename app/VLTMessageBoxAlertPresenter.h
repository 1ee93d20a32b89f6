// Alerts as window-modal message boxes (the platform's sheets), with a check box for the
// suppression button.
#pragma once

#include "VLTAlertPresenter.h"

class VLTMessageBoxAlertPresenter : public VLTAlertPresenter {
 public:
  void beginSheet(const VLTAlertRequest& request, QWidget& window, DidEnd didEnd) override;
  bool hasAttachedSheet(const QWidget& window) const override;
};

// True while a window-modal dialog is shown on `window` (a sheet of any kind).
bool VLTWindowHasAttachedSheet(const QWidget& window);
