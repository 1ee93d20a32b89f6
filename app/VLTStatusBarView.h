// Shows the status-bar model in a window's status bar: a busy indicator while an operation
// runs, its working text with the photo being worked on (k of n), and the pool string.
#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QProgressBar;
class QStatusBar;
class VLTStatusBarController;

class VLTStatusBarView : public QObject {
  Q_OBJECT

 public:
  VLTStatusBarView(VLTStatusBarController& model, QStatusBar& statusBar);

  // The text shown for the run's progress; empty outside a run.
  QString progressText() const;
  QString workingText() const;
  QString poolText() const;
  bool busyIndicatorShown() const;

 public slots:
  // A workflow starts on photo `index` (from 0) of `count`.
  void showProgress(int index, int count, const QString& name);

 private:
  void _showActing(bool acting);

  QProgressBar* _busyIndicator;
  QLabel* _workingLabel;
  QLabel* _progressLabel;
  QLabel* _poolLabel;
};
