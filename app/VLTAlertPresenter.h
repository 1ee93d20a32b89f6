// Alerts begun as sheets on a window: what to ask, and who hears the answer. The window
// controllers go through this interface so that tests can answer alerts without a modal loop.
#pragma once

#include <QString>
#include <functional>

class QWidget;

struct VLTAlertRequest {
  enum class Style { Informational, Warning, Critical };
  QString context;  // tells the end handler which alert ended ("EncryptError")
  Style style = Style::Warning;
  QString messageText;
  QString informativeText;
  QString defaultButton;        // returns kVLTAlertDefaultReturn
  QString alternateButton;      // empty: none; returns kVLTAlertAlternateReturn
  bool showsSuppressionButton = false;
};

inline constexpr int kVLTAlertDefaultReturn = 1;
inline constexpr int kVLTAlertAlternateReturn = 0;

// How an alert ended: the button's return code and whether its suppression box was ticked.
struct VLTAlertResponse {
  int returnCode = kVLTAlertDefaultReturn;
  bool suppressionButtonOn = false;
};

class VLTAlertPresenter {
 public:
  using DidEnd = std::function<void(const VLTAlertRequest&, const VLTAlertResponse&)>;
  virtual ~VLTAlertPresenter() = default;
  // Begins the alert as a sheet on `window` and returns at once; `didEnd` runs when it ends.
  virtual void beginSheet(const VLTAlertRequest& request, QWidget& window, DidEnd didEnd) = 0;
  // True while an alert begun by this presenter is attached to `window`.
  virtual bool hasAttachedSheet(const QWidget& window) const = 0;
};
