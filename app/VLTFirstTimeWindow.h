// The window shown once, at the first launch: what the application does, with buttons for the
// help's first-use page and for closing.
#pragma once

#include <QDialog>

class VLTFirstTimeWindow : public QDialog {
  Q_OBJECT

 public:
  explicit VLTFirstTimeWindow(QWidget* parent = nullptr);

 signals:
  void showFirstHelpRequested();
};
