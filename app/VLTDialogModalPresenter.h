// Modal runs as the desktop shows them: QMessageBox alerts and QDialog::exec().
#pragma once

#include "VLTModalPresenter.h"

class VLTDialogModalPresenter : public VLTModalPresenter {
 public:
  int runAlert(const VLTAlertRequest& request) override;
  int runModalForWindow(QDialog& window) override;
};
