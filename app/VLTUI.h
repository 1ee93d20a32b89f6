// The password sheet: asks for the password of an encrypt or decrypt run and, when
// encrypting, for the password a second time and an optional hint. Shown as a sheet on a window (the receiver is called when
// it ends) or application-modally (the result is returned).
#pragma once

#include "VLTSecret.h"
#include "VLTTypes.h"

#include <QDialog>
#include <QRect>
#include <functional>
#include <memory>

namespace Ui {
class VLTPassword;
}

// Window heights and button frames of the two layouts, in points. Frames are x, y from the
// bottom left of the 148-point layout, width, height. The second password field adds one row
// below the first and pushes the rest of the sheet down by that much.
inline constexpr int kVLTPasswordRowHeight = 36;
inline constexpr int kVLTPasswordHeightWithHint = 148;
inline constexpr int kVLTPasswordHeightWithoutHint = 118;
inline constexpr QRect kVLTPasswordOKFrameWithHint{272, 12, 96, 32};
inline constexpr QRect kVLTPasswordCancelFrameWithHint{176, 12, 96, 32};
inline constexpr QRect kVLTPasswordOKFrameWithoutHint{272, 48, 96, 32};
inline constexpr QRect kVLTPasswordCancelFrameWithoutHint{176, 48, 96, 32};

class VLTPasswordWindowController : public QDialog {
  Q_OBJECT

 public:
  using Receiver = std::function<void(VLTPasswordWindowController&)>;

  explicit VLTPasswordWindowController(QWidget* parent = nullptr);
  ~VLTPasswordWindowController() override;

  // With a parent window: begins a sheet on it, returns 0 at once and calls `receiver` with
  // this controller when the sheet ends. Without one: runs application-modally and returns
  // 1 for OK, 0 for Cancel; the receiver is not called and status() is not set.
  int presentAsModalRelativeToWindow(QWidget* parentWindow, Receiver receiver);

  // With the second field shown, two passwords that differ keep the sheet open, say so and
  // empty the second field.
  void pressOK();
  void pressCancel();

  // Shows or hides the second password field. Shown, OK needs both fields filled: one typing
  // mistake in a password that seals photos would lock them for good.
  void setVerifyVisible(bool visible);

  // Offers the hint field, prefilled with the word "Hint" (which the workflow reads as none).
  void setHintStatus(bool enabled);
  // Shows or hides the hint field and its label, and fits the window and buttons to them.
  void setHintVisible(bool visible);

  // The password typed, taken out of the fields (which are left empty); empty when none was
  // typed or it is longer than a password can be.
  VLTSecret takePassword();
  QString hint() const;
  bool isSheet() const { return _isSheet; }
  // How the sheet ended: 1 OK, 0 Cancel.
  std::int16_t status() const { return _status; }
  VLTOperation vltOperation() const { return _vltOperation; }
  void setVltOperation(VLTOperation operation) { _vltOperation = operation; }

  // The form's widgets, for the window that lays them out and for tests.
  const Ui::VLTPassword& form() const { return *_form; }

 private:
  void _controlTextDidChange();
  void _sheetDidEnd(int returnCode);
  void _layOut();
  void _placeButtons(const QRect& okFrame, const QRect& cancelFrame, int shift);
  bool _passwordsAgree() const;
  void _refuseDifferentPasswords();
  void _clearPassword();

  std::unique_ptr<Ui::VLTPassword> _form;
  bool _isSheet = false;
  Receiver _receiver;
  std::int16_t _status = 0;
  VLTOperation _vltOperation = 0;
};
