// The window pieces that need no photo library: the status-bar model and its view, the
// password sheet, the history table, and the selection comparison of the preview.
#include "VLTAppTestSupport.h"
#include "VLTHistoryTableModel.h"
#include "VLTLogManager.h"
#include "VLTMainWindowPreview.h"
#include "VLTMessageBoxAlertPresenter.h"
#include "VLTPropertyList.h"
#include "VLTScriptingBridge.h"
#include "VLTStatusBarController.h"
#include "VLTStatusBarView.h"
#include "VLTTestSupport.h"
#include "VLTUI.h"
#include "ui_VLTPassword.h"

#include <QCheckBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Converts a filesystem path into a QString through its narrow string form; here it names the log
// file written in the temporary folder.
QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

// Every test builds widgets, and widgets cannot exist before a QApplication, so SetUp makes sure
// the shared offscreen one exists; after the first test it is reused.
class VLTAppWidgetsTest : public testing::Test {
 protected:
  void SetUp() override { VLTEnsureWidgetApplication(); }
};

// ---- status bar

TEST_F(VLTAppWidgetsTest, StatusBarModelNotifiesOnEverySet) {
  // A fresh model starts idle, at level zero, and with null rather than merely empty strings,
  // which the isNull checks tell apart.
  VLTStatusBarController model;
  EXPECT_FALSE(model.acting());
  EXPECT_EQ(model.poolLevel(), 0);
  EXPECT_TRUE(model.statusString().isNull());
  EXPECT_TRUE(model.poolString().isNull());

  // The spies are attached before any setter runs, so every emission from here on is counted.
  QSignalSpy acting(&model, &VLTStatusBarController::actingChanged);
  QSignalSpy level(&model, &VLTStatusBarController::poolLevelChanged);
  QSignalSpy status(&model, &VLTStatusBarController::statusStringChanged);
  QSignalSpy pool(&model, &VLTStatusBarController::poolStringChanged);
  // Expected counts, traced: acting changes once, the level once, the status text twice (a text,
  // then a null string), and the pool text twice with the same value, so a setter announces even
  // when nothing changed.
  model.setActing(true);
  model.setPoolLevel(3);
  model.setStatusString(QStringLiteral("Encrypting picture..."));
  model.setStatusString(QString());
  model.setPoolString(QStringLiteral("4 encrypted"));
  model.setPoolString(QStringLiteral("4 encrypted"));
  EXPECT_EQ(acting.count(), 1);
  EXPECT_EQ(level.count(), 1);
  ASSERT_EQ(status.count(), 2);
  // at(1) is the second emission and at(0) its only argument; the cleared text must arrive null,
  // not as an empty string.
  EXPECT_TRUE(status.at(1).at(0).toString().isNull()) << "clearing the working text is announced";
  EXPECT_EQ(pool.count(), 2) << "the same pool string set twice notifies twice";

  // The properties are observable by name, as a view bound to them would be.
  EXPECT_EQ(model.property("poolString").toString(), QStringLiteral("4 encrypted"));
  // setProperty returns true only for a declared property, and the write goes through the same
  // notifying setter, which is why the acting spy reaches 2.
  EXPECT_TRUE(model.setProperty("acting", false));
  EXPECT_EQ(acting.count(), 2);
}

// The view reads the model and writes into the window's own status bar, so the test drives the
// model and reads the view's texts back.
TEST_F(VLTAppWidgetsTest, StatusBarViewFollowsTheModelAndTheRunsProgress) {
  QMainWindow window;
  VLTStatusBarController model;
  VLTStatusBarView view(model, *window.statusBar());
  EXPECT_FALSE(view.busyIndicatorShown());
  model.setActing(true);
  model.setStatusString(QStringLiteral("Decrypting picture..."));
  model.setPoolString(QStringLiteral("2 encrypted"));
  // The index is zero-based and shown one-based: index 1 of 5 for "Sunset" reads "Photo 2 of 5:
  // Sunset".
  view.showProgress(1, 5, QStringLiteral("Sunset"));
  EXPECT_TRUE(view.busyIndicatorShown());
  EXPECT_EQ(view.workingText(), QStringLiteral("Decrypting picture..."));
  EXPECT_EQ(view.progressText(), QStringLiteral("Photo 2 of 5: Sunset"));
  EXPECT_EQ(view.poolText(), QStringLiteral("2 encrypted"));
  model.setStatusString(QString());
  // Once the status text is cleared and acting turns off, the busy indicator hides and the
  // progress text empties, though showProgress was never undone by hand.
  model.setActing(false);
  EXPECT_FALSE(view.busyIndicatorShown());
  EXPECT_TRUE(view.workingText().isEmpty());
  EXPECT_TRUE(view.progressText().isEmpty()) << "the progress ends with the run";
}

// Three cases: a suppression box that gets ticked, a suppression box left clear, and no box but a
// second button that is pressed instead of the default.
TEST_F(VLTAppWidgetsTest, MessageBoxAlertIsAWindowModalSheetWithItsTexts) {
  struct Case {
    bool suppression;
    bool tick;
    bool pressDefault;
  } cases[] = {{true, true, true}, {true, false, true}, {false, false, false}};
  for (const Case& c : cases) {
    QMainWindow window;
    window.show();
    VLTMessageBoxAlertPresenter presenter;
    VLTAlertRequest request;
    request.context = QStringLiteral("RelaunchWarning");
    request.messageText = QStringLiteral("Preview Update are pending!");
    request.informativeText = QStringLiteral("iPhoto may have to be relaunched");
    request.defaultButton = QStringLiteral("OK");
    // A null alternate text leaves the box with the default button alone; the cases that press the
    // default are exactly those with one button.
    request.alternateButton = c.pressDefault ? QString() : QStringLiteral("Cancel");
    request.showsSuppressionButton = c.suppression;
    int ends = 0;
    VLTAlertResponse seen;
    QString context;
    // The callback captures locals by reference, so it must run during the click below, while this
    // loop iteration still holds them.
    presenter.beginSheet(request, window, [&](const VLTAlertRequest& ended, const VLTAlertResponse& response) {
      ++ends;
      seen = response;
      context = ended.context;
    });
    // beginSheet does not block: the sheet counts as attached before any button is pressed.
    EXPECT_TRUE(presenter.hasAttachedSheet(window)) << "begun and returned at once";
    // The presenter parents the box to the window, which is how the test finds it; exactly one
    // must be there.
    const auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    QMessageBox* box = boxes.first();
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), request.messageText);
    EXPECT_EQ(box->informativeText(), request.informativeText);
    EXPECT_EQ(box->checkBox() != nullptr, c.suppression);
    EXPECT_EQ(box->buttons().size(), c.pressDefault ? 1 : 2);
    if (c.tick) box->checkBox()->setChecked(true);
    // The click is handled synchronously, so the callback has already run, once, when the checks
    // below look at it.
    for (QAbstractButton* button : box->buttons())
      if (button->text() == (c.pressDefault ? request.defaultButton : request.alternateButton)) button->click();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(context, request.context);
    // The pressed button decides the return code, default text giving kVLTAlertDefaultReturn and
    // alternate text kVLTAlertAlternateReturn; the tick is passed through as suppressionButtonOn.
    EXPECT_EQ(seen.returnCode, c.pressDefault ? kVLTAlertDefaultReturn : kVLTAlertAlternateReturn);
    EXPECT_EQ(seen.suppressionButtonOn, c.tick);
    // Once answered, the sheet no longer counts as attached to the window.
    EXPECT_FALSE(presenter.hasAttachedSheet(window));
  }
}

// ---- password sheet

// A button's frame from the bottom left of the 148-point layout, as the layout is given.
QRect bottomLeftFrame(const QWidget& button) {
  // Qt measures y down from the top; this flips it to be measured up from the bottom of a window
  // kVLTPasswordHeightWithHint tall. With a height of 148, a 20-high button at y 110 gives 148 -
  // 110 - 20 = 18.
  const QRect frame = button.geometry();
  return QRect(frame.x(), kVLTPasswordHeightWithHint - frame.y() - frame.height(), frame.width(), frame.height());
}

// OK depends on the password field alone: one character enables it, removing it disables it, and
// text in the hint field does neither.
TEST_F(VLTAppWidgetsTest, PasswordOKOnlyWithAPassword) {
  VLTPasswordWindowController sheet;
  const auto& form = sheet.form();
  EXPECT_EQ(form.passwordField->echoMode(), QLineEdit::Password);
  EXPECT_FALSE(form.okButton->isEnabled()) << "nothing typed yet";
  QTest::keyClicks(form.hintField, QStringLiteral("my dog"));
  EXPECT_FALSE(form.okButton->isEnabled()) << "the hint plays no part";
  QTest::keyClicks(form.passwordField, QStringLiteral("x"));
  EXPECT_TRUE(form.okButton->isEnabled()) << "one character is enough";
  QTest::keyClick(form.passwordField, Qt::Key_Backspace);
  EXPECT_FALSE(form.okButton->isEnabled());
  form.hintField->clear();
  EXPECT_FALSE(form.okButton->isEnabled());
}

// With the second field shown, OK needs both fields non-empty; whether they match is only checked
// when OK is pressed, so a mismatching pair still enables it.
TEST_F(VLTAppWidgetsTest, EncryptingAsksTwiceAndOKWaitsForBothFields) {
  struct Case {
    const char* password;
    const char* verify;
    bool okEnabled;
  };
  const Case cases[] = {{"", "", false}, {"secret", "", false}, {"", "secret", false},
                        {"secret", "secret", true}, {"secret", "other", true}};  // told apart on OK
  for (const Case& c : cases) {
    // Names the failing pair in the output, since all cases share one loop.
    SCOPED_TRACE(std::string(c.password) + " / " + c.verify);
    VLTPasswordWindowController sheet;
    sheet.setVerifyVisible(true);
    EXPECT_EQ(sheet.form().verifyField->echoMode(), QLineEdit::Password);
    // An empty case string sends no keys, leaving that field empty.
    QTest::keyClicks(sheet.form().passwordField, QString::fromUtf8(c.password));
    QTest::keyClicks(sheet.form().verifyField, QString::fromUtf8(c.verify));
    EXPECT_EQ(sheet.form().okButton->isEnabled(), c.okEnabled);
  }
  // Decrypting asks once: hiding the field takes its rule and its text away.
  VLTPasswordWindowController sheet;
  sheet.setVerifyVisible(true);
  QTest::keyClicks(sheet.form().passwordField, QStringLiteral("secret"));
  // After hiding, the empty second field no longer blocks OK; the password alone enables it.
  sheet.setVerifyVisible(false);
  EXPECT_TRUE(sheet.form().verifyField->isHidden());
  EXPECT_TRUE(sheet.form().okButton->isEnabled());
}

TEST_F(VLTAppWidgetsTest, DifferentPasswordsKeepTheSheetOpenUntilTheyAgree) {
  QMainWindow window;
  window.show();
  VLTPasswordWindowController sheet;
  sheet.setVerifyVisible(true);
  int calls = 0;
  std::string passwordTaken;
  // With a parent window the call returns at once and the receiver runs when the sheet ends;
  // takePassword's result is copied into a std::string through c_str.
  sheet.presentAsModalRelativeToWindow(&window, [&](VLTPasswordWindowController& ended) {
    ++calls;
    passwordTaken = ended.takePassword().c_str();
  });
  const auto& form = sheet.form();
  EXPECT_TRUE(form.passwordsDifferLabel->isHidden());
  QTest::keyClicks(form.passwordField, QStringLiteral("secret"));
  QTest::keyClicks(form.verifyField, QStringLiteral("secrte"));
  // A mismatch on OK keeps the sheet up and the receiver uncalled, shows the warning, and empties
  // the second field, which in turn disables OK until it is retyped.
  form.okButton->click();
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(sheet.isVisible());
  EXPECT_FALSE(form.passwordsDifferLabel->isHidden());
  EXPECT_EQ(form.passwordsDifferLabel->text(), QStringLiteral("The two passwords differ."));
  EXPECT_TRUE(form.verifyField->text().isEmpty()) << "the second field is typed again";
  EXPECT_EQ(form.passwordField->text(), QStringLiteral("secret"));
  EXPECT_FALSE(form.okButton->isEnabled());

  // Typing again hides the warning; the second OK, now with matching fields, ends the sheet.
  QTest::keyClicks(form.verifyField, QStringLiteral("secret"));
  EXPECT_TRUE(form.passwordsDifferLabel->isHidden());
  form.okButton->click();
  EXPECT_EQ(calls, 1);
  // Status 1 records OK; the next test shows Cancel gives 0.
  EXPECT_EQ(sheet.status(), 1);
  EXPECT_EQ(passwordTaken, "secret");
  // The receiver took the password, and neither field holds it afterwards.
  EXPECT_TRUE(form.passwordField->text().isEmpty() && form.verifyField->text().isEmpty())
      << "neither field keeps the password";
}

// The limit is 4,096 bytes of UTF-8, as in the tool, whatever the characters take.
TEST_F(VLTAppWidgetsTest, APasswordLongerThan4096BytesIsRefusedWithAReason) {
  // Its QString length is 2 while its UTF-8 length is 4, so character counts and byte counts
  // differ in the cases below.
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // 4 bytes, 2 UTF-16 units
  const QString eAcute = QString(QChar(0xE9));                     // 2 bytes
  struct Case {
    const char* name;
    QString typed;
    qsizetype bytes;  // of the password taken; 0 when refused
  };
  // Worked counts: 4095 x plus é is 4097 bytes in 4096 characters and is refused; 2048 é and 1024
  // emoji are each exactly 4096 bytes and pass; 4097 x is shortened by the field itself before the
  // check, so it passes at 4096.
  const Case cases[] = {
      {"4096 ASCII", QString(4096, QLatin1Char('x')), 4096},
      {"4097 ASCII, cut to 4096 by the field", QString(4097, QLatin1Char('x')), 4096},
      {"4095 ASCII and a 2-byte letter", QString(4095, QLatin1Char('x')) + eAcute, 0},
      {"2048 2-byte letters", eAcute.repeated(2048), 4096},
      {"1024 4-byte emoji", smile.repeated(1024), 4096},
      {"1024 4-byte emoji and one more byte", smile.repeated(1024) + QLatin1Char('x'), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VLTPasswordWindowController sheet;
    // setText still runs the sheet's length check, as the expectations on the button and the label
    // show.
    sheet.form().passwordField->setText(c.typed);
    const bool accepted = c.bytes > 0;
    EXPECT_EQ(sheet.form().okButton->isEnabled(), accepted);
    // The too-long warning is shown exactly when the password is refused.
    EXPECT_EQ(sheet.form().passwordTooLongLabel->isHidden(), accepted);
    // Even when OK is forced, a refused password never comes out of the sheet.
    EXPECT_EQ(static_cast<qsizetype>(sheet.takePassword().size()), c.bytes);
    // takePassword empties the field whether or not it returned anything.
    EXPECT_TRUE(sheet.form().passwordField->text().isEmpty());
  }
}

// Both endings, Cancel then OK; each iteration makes its own window and sheet, so no state carries
// over.
TEST_F(VLTAppWidgetsTest, SheetCallsTheReceiverOnceWithHowItEnded) {
  for (const bool ok : {false, true}) {
    QMainWindow window;
    window.show();
    VLTPasswordWindowController sheet;
    int calls = 0;
    int statusSeen = -1;
    bool visibleWhenCalled = true;
    std::string passwordTaken;
    // A non-null window makes it a window-modal sheet, so the call returns 0 before any answer and
    // the receiver runs on the click.
    EXPECT_EQ(sheet.presentAsModalRelativeToWindow(&window,
                                                   [&](VLTPasswordWindowController& ended) {
                                                     ++calls;
                                                     statusSeen = ended.status();
                                                     visibleWhenCalled = ended.isVisible();
                                                     // Only OK takes the password, so on Cancel
                                                     // passwordTaken stays empty.
                                                     if (ended.status() == 1) passwordTaken = ended.takePassword().c_str();
                                                   }),
              0)
        << "a sheet returns at once";
    EXPECT_TRUE(sheet.isSheet());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.windowModality(), Qt::WindowModal);
    EXPECT_EQ(calls, 0);
    QTest::keyClicks(sheet.form().passwordField, QStringLiteral("secret"));
    (ok ? sheet.form().okButton : sheet.form().cancelButton)->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(statusSeen, ok ? 1 : 0);
    EXPECT_FALSE(visibleWhenCalled) << "ordered out before the receiver hears of it";
    EXPECT_EQ(passwordTaken, ok ? "secret" : "");
    // Cleared even on Cancel, where the receiver never took the password.
    EXPECT_TRUE(sheet.form().passwordField->text().isEmpty()) << "the field does not keep the password";
  }
}

// A null window runs an application-modal loop instead: the call blocks, returns 1 for OK or 0 for
// Cancel, and never uses the receiver.
TEST_F(VLTAppWidgetsTest, ApplicationModalReturnsTheButtonWithoutCallingTheReceiver) {
  for (const bool ok : {true, false}) {
    VLTPasswordWindowController sheet;
    QTest::keyClicks(sheet.form().passwordField, QStringLiteral("pw"));
    bool called = false;
    // The user answers once the modal loop runs.
    QTimer::singleShot(0, &sheet, [&] { ok ? sheet.pressOK() : sheet.pressCancel(); });
    EXPECT_EQ(sheet.presentAsModalRelativeToWindow(nullptr, [&](VLTPasswordWindowController&) { called = true; }),
              ok ? 1 : 0);
    EXPECT_FALSE(sheet.isSheet());
    EXPECT_FALSE(called);
    // Here only the return value tells OK from Cancel; status keeps its initial 0 even after OK.
    EXPECT_EQ(sheet.status(), 0) << "status is left alone in this mode";
  }
}

// setHintStatus(true) is what enables the hint field; it starts empty, with "Hint" as its
// placeholder.
TEST_F(VLTAppWidgetsTest, HintVisibilitySetsHeightAndButtonFrames) {
  VLTPasswordWindowController sheet;
  sheet.setHintStatus(true);
  // 3000 é is 6000 bytes, over the limit, so the warning label is shown and must also fit in the
  // layout checked below.
  sheet.form().passwordField->setText(QString(3000, QChar(0xE9)));  // too long: the warning shows too
  ASSERT_FALSE(sheet.form().passwordTooLongLabel->isHidden());
  EXPECT_EQ(sheet.form().hintField->text(), QString());
  EXPECT_EQ(sheet.form().hintField->placeholderText(), QStringLiteral("Hint"));
  EXPECT_TRUE(sheet.form().hintField->isEnabled());

  struct Case {
    bool verify;
    bool visible;
    int height;
    QRect ok, cancel;  // in the 148-point layout, before the second password row moves them down
  };
  // Hidden twice on purpose: the layout does not drift on a repeated call.
  const Case cases[] = {{false, false, 118, kVLTPasswordOKFrameWithoutHint, kVLTPasswordCancelFrameWithoutHint},
                        {false, false, 118, kVLTPasswordOKFrameWithoutHint, kVLTPasswordCancelFrameWithoutHint},
                        {false, true, 148, kVLTPasswordOKFrameWithHint, kVLTPasswordCancelFrameWithHint},
                        {true, true, 184, kVLTPasswordOKFrameWithHint, kVLTPasswordCancelFrameWithHint},
                        {true, true, 184, kVLTPasswordOKFrameWithHint, kVLTPasswordCancelFrameWithHint},
                        {true, false, 154, kVLTPasswordOKFrameWithoutHint, kVLTPasswordCancelFrameWithoutHint}};
  // Each case keeps the sheet from the previous one and only changes the flags; heights traced:
  // 118 without hint, 148 with it, and each second-password case 36 taller (154, 184).
  for (const Case& c : cases) {
    sheet.setVerifyVisible(c.verify);
    sheet.setHintVisible(c.visible);
    SCOPED_TRACE(testing::Message() << "verify " << c.verify << ", hint " << c.visible);
    // bottomLeftFrame always measures from the fixed kVLTPasswordHeightWithHint, so the second
    // password row, which pushes the buttons down, makes them read one row lower; adding shift
    // back lets these cases reuse the same expected frames.
    const int shift = c.verify ? kVLTPasswordRowHeight : 0;
    EXPECT_EQ(sheet.height(), c.height);
    EXPECT_EQ(sheet.form().verifyField->isHidden(), !c.verify);
    EXPECT_EQ(sheet.form().verifyLabel->isHidden(), !c.verify);
    EXPECT_EQ(sheet.form().hintField->isHidden(), !c.visible);
    EXPECT_EQ(sheet.form().hintLabel->isHidden(), !c.visible);
    EXPECT_EQ(bottomLeftFrame(*sheet.form().okButton).translated(0, shift), c.ok);
    EXPECT_EQ(bottomLeftFrame(*sheet.form().cancelButton).translated(0, shift), c.cancel);
    // Rows top to bottom: password, then the second password, then the hint.
    if (c.verify) {
      EXPECT_LT(sheet.form().passwordField->y(), sheet.form().verifyField->y());
    }
    if (c.verify && c.visible) {
      EXPECT_LT(sheet.form().verifyField->y(), sheet.form().hintField->y());
    }
    // Every control shown stays inside the window, clear of the others.
    QList<const QWidget*> shown;
    // Only direct children that are not hidden are compared, so switched-off rows and labels are
    // left out.
    for (const QWidget* child : sheet.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      if (!child->isHidden()) shown.append(child);
    for (const QWidget* child : shown) {
      EXPECT_LE(child->geometry().bottom(), sheet.height()) << child->objectName().toStdString();
      for (const QWidget* other : shown) {
        if (other == child) continue;
        // Each pair is checked both ways round; rectangles that only touch do not intersect under
        // QRect, so adjacent rows pass.
        EXPECT_FALSE(child->geometry().intersects(other->geometry()))
            << child->objectName().toStdString() << " overlaps " << other->objectName().toStdString();
      }
    }
  }
}

// ---- history table

QVariantMap entry(const QVariant& date, const QVariant& operation, const QVariant& path) {
  // Omits each key whose value is invalid, so entry({}, {}, {}) yields an empty map, the keyless
  // last row.
  QVariantMap map;
  if (date.isValid()) map.insert(kVLTOperationDateKey, date);
  if (operation.isValid()) map.insert(kVLTOperationOperationKey, operation);
  if (path.isValid()) map.insert(kVLTOperationPathKey, path);
  return map;
}

// Rows follow the file's order, oldest first; the four entries cover two known operations, an
// unknown code and an entry with no keys.
TEST_F(VLTAppWidgetsTest, HistoryTableColumnsOldestFirst) {
  VLTTestTempDir dir;
  const QString file = q(dir / "VLTLog.log");
  const QDateTime first(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
  const QDateTime second(QDate(2026, 3, 2), QTime(11, 30), Qt::UTC);
  const QString library = QStringLiteral("/home/u/Pictures/iPhoto Library/Originals/2026/a.jpg");
  // In this table 27 shows as "Encrypt", 28 as "Decrypt", and 29 as "--".
  ASSERT_TRUE(VLTPropertyListWrite(file, QVariantList{entry(first, 27, library),
                                                      entry(second, 28, QStringLiteral("/tmp/iPhoto Library/b.png")),
                                                      entry(second, 29, QStringLiteral("/elsewhere/c.tif")),
                                                      entry({}, {}, {})}));
  VLTLogManager history(file);
  VLTHistoryTableModel model(history);
  EXPECT_EQ(model.columnIdentifiers(),
            QStringList({"vlt.log.date", "vlt.log.operation", "vlt.log.description"}));
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 3);

  // objectValue hands back the stored value itself, a QDateTime for the date column, while data()
  // below gives display text.
  EXPECT_EQ(model.objectValue(kVLTLogDateColumn, 0).toDateTime(), first) << "the date object itself";
  EXPECT_EQ(model.objectValue(kVLTLogOperationColumn, 0).toString(), QStringLiteral("Encrypt"));
  // The description drops everything before the library folder's name; a path without that folder,
  // row 2, is shown whole.
  EXPECT_EQ(model.objectValue(kVLTLogDescriptionColumn, 0).toString(),
            QStringLiteral("iPhoto Library/Originals/2026/a.jpg"));
  EXPECT_EQ(model.objectValue(kVLTLogOperationColumn, 1).toString(), QStringLiteral("Decrypt"));
  EXPECT_EQ(model.objectValue(kVLTLogOperationColumn, 2).toString(), QStringLiteral("--")) << "29 is no history operation";
  EXPECT_EQ(model.objectValue(kVLTLogDescriptionColumn, 2).toString(), QStringLiteral("/elsewhere/c.tif"));
  // A column identifier the model does not know yields "--" rather than an invalid value.
  EXPECT_EQ(model.objectValue(QStringLiteral("vlt.log.other"), 0).toString(), QStringLiteral("--"));
  // An entry without its keys: empty date and path cells, "--" for the operation.
  EXPECT_FALSE(model.objectValue(kVLTLogDateColumn, 3).isValid());
  EXPECT_EQ(model.objectValue(kVLTLogOperationColumn, 3).toString(), QStringLiteral("--"));
  EXPECT_EQ(model.objectValue(kVLTLogDescriptionColumn, 3).toString(), QString());
  // The shown date is formatted text.
  EXPECT_FALSE(model.data(model.index(0, 0)).toString().isEmpty());
  // The display role formats the date into a string instead of returning the QDateTime.
  EXPECT_EQ(model.data(model.index(0, 0)).typeId(), QMetaType::QString);
}

// ---- selection comparison and library paths

TEST_F(VLTAppWidgetsTest, SelectionsCompareAsSets) {
  // An identity joins the class name and the id with a hyphen, so id 12 ends in "-12".
  EXPECT_EQ(VLTSelectionIdentity({QStringLiteral("IPhotoPhoto"), 12}), QStringLiteral("IPhotoPhoto-12"));
  const QStringList ab{"IPhotoPhoto-1", "IPhotoPhoto-2"};
  struct Case {
    QStringList other;
    bool equal;
  } cases[] = {{{"IPhotoPhoto-2", "IPhotoPhoto-1"}, true},
               {{"IPhotoPhoto-1", "IPhotoPhoto-2", "IPhotoPhoto-1"}, true},
               {{"IPhotoPhoto-1"}, false},
               {{"IPhotoPhoto-1", "IPhotoPhoto-2", "IPhotoPhoto-3"}, false},
               {{"IPhotoAlbum-1", "IPhotoPhoto-2"}, false}};
  // Traced: order and repeats do not matter, a subset or superset is unequal, and the same id
  // under another class is a different member.
  for (const Case& c : cases) EXPECT_EQ(VLTSelectionsAreEqual(ab, c.other), c.equal) << c.other.join(',').toStdString();
}

TEST_F(VLTAppWidgetsTest, LibraryPathsShownFromInsideTheLibrary) {
  // The cut is at the first occurrence of the library folder's name, keeping its leading slash;
  // the second call keeps a nested folder of the same name, and a path without the folder comes
  // back unchanged.
  EXPECT_EQ(VLTPathInLibrary(QStringLiteral("/h/iPhoto Library/Originals/a.jpg")), QStringLiteral("/Originals/a.jpg"));
  EXPECT_EQ(VLTPathInLibrary(QStringLiteral("/x/iPhoto Library/iPhoto Library/b")), QStringLiteral("/iPhoto Library/b"));
  EXPECT_EQ(VLTPathInLibrary(QStringLiteral("/no/library/c.jpg")), QStringLiteral("/no/library/c.jpg"));
}

}  // namespace
