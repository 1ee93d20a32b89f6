// Shared by the window tests: a QApplication on the offscreen platform, and an alert
// presenter whose alerts the test answers.
#pragma once

#include "VLTAlertPresenter.h"

#include <QList>
#include <QWidget>

// Makes sure a QApplication exists (widgets need one); offscreen unless a platform is set.
void VLTEnsureWidgetApplication();

class VLTAnsweringAlertPresenter : public VLTAlertPresenter {
 public:
  void beginSheet(const VLTAlertRequest& request, QWidget& window, DidEnd didEnd) override {
    begun.append(request);
    _pending.append({request, std::move(didEnd), &window});
  }
  bool hasAttachedSheet(const QWidget& window) const override {
    for (const auto& alert : _pending)
      if (alert.window == &window) return true;
    return false;
  }
  // Ends the oldest alert still shown, as the user would.
  void answer(const VLTAlertResponse& response) {
    if (_pending.isEmpty()) return;
    const Pending alert = _pending.takeFirst();
    if (alert.didEnd) alert.didEnd(alert.request, response);
  }

  QList<VLTAlertRequest> begun;

 private:
  struct Pending {
    VLTAlertRequest request;
    DidEnd didEnd;
    const QWidget* window;
  };
  QList<Pending> _pending;
};

#include <QString>
#include <ostream>

// Readable QStrings in failure messages.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
