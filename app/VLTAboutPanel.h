// The About panel: name, version and the link to the maker's web page.
#pragma once

#include <QDialog>

class VLTTextCField;

inline const QString kVLTMakerWebPage = QStringLiteral("https://vaultshot.example.org/");

class VLTAboutPanel : public QDialog {
  Q_OBJECT

 public:
  explicit VLTAboutPanel(QWidget* parent = nullptr);
  VLTTextCField& linkField() { return *_aboutLinkView; }

 private:
  VLTTextCField* _aboutLinkView = nullptr;
};
