// Application-modal runs: the critical alerts of start-up and the windows that block until they
// are closed (first-time window, About panel). The delegate goes through this interface so that
// tests can answer them without a modal loop.
#pragma once

#include "VLTAlertPresenter.h"

class QDialog;

class VLTModalPresenter {
 public:
  virtual ~VLTModalPresenter() = default;
  // Runs the alert until a button is pressed; kVLTAlertDefaultReturn or kVLTAlertAlternateReturn.
  virtual int runAlert(const VLTAlertRequest& request) = 0;
  // Centers the window and runs it until it is closed; the code it ended with.
  virtual int runModalForWindow(QDialog& window) = 0;
};
