#include "VLTUI.h"

#include "VLTSecretText.h"
#include "ui_VLTPassword.h"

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
  setFixedSize(width(), kVLTPasswordHeightWithHint);
  connect(_form->okButton, &QPushButton::clicked, this, &VLTPasswordWindowController::pressOK);
  connect(_form->cancelButton, &QPushButton::clicked, this, &VLTPasswordWindowController::pressCancel);
  connect(_form->passwordField, &QLineEdit::textChanged, this, &VLTPasswordWindowController::_controlTextDidChange);
  connect(_form->hintField, &QLineEdit::textChanged, this, &VLTPasswordWindowController::_controlTextDidChange);
  connect(this, &QDialog::finished, this, &VLTPasswordWindowController::_sheetDidEnd);
  _form->passwordField->setMaxLength(static_cast<int>(VLTSecret::kCapacity));  // characters; bytes below
  _controlTextDidChange();  // nothing typed yet: OK stays off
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

void VLTPasswordWindowController::pressOK() { done(1); }
void VLTPasswordWindowController::pressCancel() { done(0); }

void VLTPasswordWindowController::_sheetDidEnd(int returnCode) {
  if (!_isSheet) return;
  hide();
  _status = static_cast<std::int16_t>(returnCode);
  if (_receiver) _receiver(*this);
  _clearPassword();  // whether or not the receiver took it
}

void VLTPasswordWindowController::_controlTextDidChange() {
  // Any non-empty password that fits in a secret will do; the hint plays no part. The field
  // counts characters, and one character can take up to 3 bytes, so the length in bytes is
  // checked here.
  const QString typed = _form->passwordField->text();
  const bool tooLong = VLTUTF8Size(typed) > static_cast<qsizetype>(VLTSecret::kCapacity);
  _form->passwordTooLongLabel->setVisible(tooLong);
  _form->okButton->setEnabled(!typed.isEmpty() && !tooLong);
}

void VLTPasswordWindowController::setHintStatus(bool enabled) {
  _form->hintField->setText(tr("Hint"));
  _form->hintField->setEnabled(enabled);
}

void VLTPasswordWindowController::setHintVisible(bool visible) {
  _form->hintField->setVisible(visible);
  _form->hintLabel->setVisible(visible);
  // The buttons keep their distance from the top, so the window grows before they move
  // down, and shrinks after they have moved up.
  if (visible) {
    setFixedSize(width(), kVLTPasswordHeightWithHint);
    _placeButtons(kVLTPasswordOKFrameWithHint, kVLTPasswordCancelFrameWithHint);
  } else {
    _placeButtons(kVLTPasswordOKFrameWithoutHint, kVLTPasswordCancelFrameWithoutHint);
    setFixedSize(width(), kVLTPasswordHeightWithoutHint);
  }
  update();
}

void VLTPasswordWindowController::_placeButtons(const QRect& okFrame, const QRect& cancelFrame) {
  _form->okButton->setGeometry(_VLTTopLeftFrame(okFrame));
  _form->cancelButton->setGeometry(_VLTTopLeftFrame(cancelFrame));
  // The warning stands left of the buttons, on their row.
  const QRect warning = _form->passwordTooLongLabel->geometry();
  _form->passwordTooLongLabel->move(warning.x(), _VLTTopLeftFrame(okFrame).y());
}

VLTSecret VLTPasswordWindowController::takePassword() {
  std::optional<VLTSecret> password = VLTSecretFromQString(_form->passwordField->text());
  _clearPassword();
  return password ? std::move(*password) : VLTSecret();
}

// Qt's own copies of the text cannot be wiped; the field at least stops holding it.
void VLTPasswordWindowController::_clearPassword() { _form->passwordField->clear(); }

QString VLTPasswordWindowController::hint() const { return _form->hintField->text(); }
