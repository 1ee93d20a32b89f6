/*
 * Adds a busy indicator, a working label, a stretching progress label and a permanent pool label
 * to the status bar, copies the model's current state into them, then follows the model's signals.
 * The view is a child of the status bar and is deleted with it.
 */
#include "VLTStatusBarView.h"

#include "VLTStatusBarController.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>

VLTStatusBarView::VLTStatusBarView(VLTStatusBarController& model, QStatusBar& statusBar)
    : QObject(&statusBar),
      _busyIndicator(new QProgressBar(&statusBar)),
      _workingLabel(new QLabel(&statusBar)),
      _progressLabel(new QLabel(&statusBar)),
      _poolLabel(new QLabel(&statusBar)) {
  _busyIndicator->setRange(0, 0);  // indeterminate: a busy indicator
  _busyIndicator->setMaximumWidth(80);
  _busyIndicator->setTextVisible(false);
  statusBar.addWidget(_busyIndicator);
  statusBar.addWidget(_workingLabel);
  // Stretch 1 lets the progress text take the width the other widgets leave.
  statusBar.addWidget(_progressLabel, 1);
  statusBar.addPermanentWidget(_poolLabel);
  // The widgets start from the model's present values, so a view made during a run shows the same
  // as one made at launch.
  _showActing(model.acting());
  _workingLabel->setText(model.statusString());
  _poolLabel->setText(model.poolString());
  connect(&model, &VLTStatusBarController::actingChanged, this, &VLTStatusBarView::_showActing);
  connect(&model, &VLTStatusBarController::statusStringChanged, _workingLabel, &QLabel::setText);
  connect(&model, &VLTStatusBarController::poolStringChanged, _poolLabel, &QLabel::setText);
}

QString VLTStatusBarView::progressText() const { return _progressLabel->text(); }
QString VLTStatusBarView::workingText() const { return _workingLabel->text(); }
QString VLTStatusBarView::poolText() const { return _poolLabel->text(); }
// isHidden reflects the indicator's own setting even while the window is not shown, where
// isVisible would give false.
bool VLTStatusBarView::busyIndicatorShown() const { return !_busyIndicator->isHidden(); }

void VLTStatusBarView::showProgress(int index, int count, const QString& name) {
  // index counts from 0, so index 0 of 5 reads "Photo 1 of 5: name".
  _progressLabel->setText(tr("Photo %1 of %2: %3").arg(index + 1).arg(count).arg(name));
}

void VLTStatusBarView::_showActing(bool acting) {
  _busyIndicator->setVisible(acting);
  // The progress belongs to one run: a new run starts without the last one's.
  _progressLabel->clear();
}
