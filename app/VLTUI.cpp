#include "VLTUI.h"

#include "VLTSecretText.h"
#include "ui_VLTPassword.h"

#include <QLabel>
#include <QPushButton>

namespace {

// A frame measured from the bottom of the 148-point layout, in the widget's top-left terms.
// Both layouts are placed from that one, so a repeated call lands in the same place.
QRect _VLTTopLeftFrame(const QRect& bottomLeftFrame) {
  return QRect(bottomLeftFrame.x(), kVLTPasswordHeightWithHint - bottomLeftFrame.y() - bottomLeftFrame.height(),
               bottomLeftFrame.width(), bottomLeftFrame.height());
}

}  // namespace

VLTPasswordWindowController::VLTPasswordWindowController(QWidget* parent)
    : QDialog(parent), _form(std::make_unique<Ui::VLTPassword>()) {
  _form->setupUi(this);
  connect(_form->okButton, &QPushButton::clicked, this, &VLTPasswordWindowController::pressOK);
  connect(_form->cancelButton, &QPushButton::clicked, this, &VLTPasswordWindowController::pressCancel);
  connect(_form->passwordField, &QLineEdit::textChanged, this, &VLTPasswordWindowController::_controlTextDidChange);
  connect(_form->verifyField, &QLineEdit::textChanged, this, &VLTPasswordWindowController::_controlTextDidChange);
  connect(_form->hintField, &QLineEdit::textChanged, this, &VLTPasswordWindowController::_controlTextDidChange);
  connect(this, &QDialog::finished, this, &VLTPasswordWindowController::_sheetDidEnd);
  _form->passwordField->setMaxLength(static_cast<int>(VLTSecret::kCapacity));  // characters; bytes below
  _form->verifyField->setMaxLength(static_cast<int>(VLTSecret::kCapacity));
  _form->passwordsDifferLabel->hide();
  setVerifyVisible(false);  // lays the sheet out; nothing typed yet, so OK stays off
}

VLTPasswordWindowController::~VLTPasswordWindowController() = default;

int VLTPasswordWindowController::presentAsModalRelativeToWindow(QWidget* parentWindow, Receiver receiver) {
  _receiver = std::move(receiver);
  _isSheet = parentWindow != nullptr;
  if (_isSheet) {
    if (parentWidget() != parentWindow) setParent(parentWindow, windowFlags());
    setWindowModality(Qt::WindowModal);
    open();
    return 0;
  }
  setWindowModality(Qt::ApplicationModal);
  return exec() == QDialog::Accepted ? 1 : 0;
}

void VLTPasswordWindowController::pressOK() {
  if (!_passwordsAgree()) {
    _refuseDifferentPasswords();
    return;
  }
  done(1);
}
void VLTPasswordWindowController::pressCancel() { done(0); }

void VLTPasswordWindowController::_sheetDidEnd(int returnCode) {
  if (!_isSheet) return;
  hide();
  _status = static_cast<std::int16_t>(returnCode);
  if (_receiver) _receiver(*this);
  _clearPassword();  // whether or not the receiver took it
}

void VLTPasswordWindowController::_controlTextDidChange() {
  // Any non-empty password that fits in a secret will do, typed twice when the second field
  // shows (whether the two agree is told on OK, so typing is not interrupted); the hint plays
  // no part. The field counts characters, and one character can take up to 3 bytes, so the
  // length in bytes is checked here.
  const QString typed = _form->passwordField->text();
  const bool tooLong = VLTUTF8Size(typed) > static_cast<qsizetype>(VLTSecret::kCapacity);
  const bool verifying = !_form->verifyField->isHidden();
  const bool verifyTyped = !_form->verifyField->text().isEmpty();
  _form->passwordTooLongLabel->setVisible(tooLong);
  // The mismatch message stays until the password is typed again, and gives way to the
  // warning above, which takes the same place.
  if (tooLong || verifyTyped) _form->passwordsDifferLabel->hide();
  _form->okButton->setEnabled(!typed.isEmpty() && !tooLong && (!verifying || verifyTyped));
}

bool VLTPasswordWindowController::_passwordsAgree() const {
  return _form->verifyField->isHidden() || _form->verifyField->text() == _form->passwordField->text();
}

void VLTPasswordWindowController::_refuseDifferentPasswords() {
  _form->verifyField->clear();
  _form->passwordsDifferLabel->show();
  _form->verifyField->setFocus();
}

void VLTPasswordWindowController::setVerifyVisible(bool visible) {
  _form->verifyField->setVisible(visible);
  _form->verifyLabel->setVisible(visible);
  if (!visible) {
    _form->verifyField->clear();
    _form->passwordsDifferLabel->hide();
  }
  _layOut();
  _controlTextDidChange();
}

void VLTPasswordWindowController::setHintStatus(bool enabled) {
  // A placeholder, not text: typing starts a hint instead of adding to the word "Hint".
  _form->hintField->clear();
  _form->hintField->setPlaceholderText(tr("Hint"));
  _form->hintField->setEnabled(enabled);
}

void VLTPasswordWindowController::setHintVisible(bool visible) {
  _form->hintField->setVisible(visible);
  _form->hintLabel->setVisible(visible);
  _layOut();
}

// The password row stays at the top; the second password row, when shown, sits under it and
// moves the hint row, the buttons and the window's bottom down by one row.
void VLTPasswordWindowController::_layOut() {
  const bool hint = !_form->hintField->isHidden();
  const int shift = _form->verifyField->isHidden() ? 0 : kVLTPasswordRowHeight;
  const int hintTop = _form->passwordField->y() + kVLTPasswordRowHeight + shift;
  _form->hintLabel->move(_form->hintLabel->x(), hintTop);
  _form->hintField->move(_form->hintField->x(), hintTop);
  if (hint)
    _placeButtons(kVLTPasswordOKFrameWithHint, kVLTPasswordCancelFrameWithHint, shift);
  else
    _placeButtons(kVLTPasswordOKFrameWithoutHint, kVLTPasswordCancelFrameWithoutHint, shift);
  setFixedSize(width(), (hint ? kVLTPasswordHeightWithHint : kVLTPasswordHeightWithoutHint) + shift);
  update();
}

void VLTPasswordWindowController::_placeButtons(const QRect& okFrame, const QRect& cancelFrame, int shift) {
  _form->okButton->setGeometry(_VLTTopLeftFrame(okFrame).translated(0, shift));
  _form->cancelButton->setGeometry(_VLTTopLeftFrame(cancelFrame).translated(0, shift));
  // The messages stand left of the buttons, on their row.
  for (QLabel* message : {_form->passwordTooLongLabel, _form->passwordsDifferLabel})
    message->move(message->x(), _form->okButton->y());
}

VLTSecret VLTPasswordWindowController::takePassword() {
  std::optional<VLTSecret> password = VLTSecretFromQString(_form->passwordField->text());
  _clearPassword();
  return password ? std::move(*password) : VLTSecret();
}

// Qt's own copies of the text cannot be wiped; the fields at least stop holding it.
void VLTPasswordWindowController::_clearPassword() {
  _form->passwordField->clear();
  _form->verifyField->clear();
}

QString VLTPasswordWindowController::hint() const { return _form->hintField->text(); }
