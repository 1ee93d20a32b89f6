/*
 * Shows the library's keywords as a checklist whose check marks reflect the selected photos, and
 * turns user actions into two requests: define a new keyword from the text field, or assign or
 * remove a keyword by clicking its item. The owner rebuilds the list through showKeywords after
 * each change, and the _filling flag keeps that rebuild from being taken for user clicks.
 */
#include "IPKeywordsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

IPKeywordsPanel::IPKeywordsPanel(QWidget* parent)
    : QWidget(parent), _list(new QListWidget), _newKeyword(new QLineEdit), _hint(new QLabel) {
  _newKeyword->setPlaceholderText(tr("New keyword"));
  auto* add = new QPushButton(tr("Add"));
  _hint->setWordWrap(true);
  auto* row = new QHBoxLayout;
  row->addWidget(_newKeyword);
  row->addWidget(add);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(_hint);
  layout->addWidget(_list);
  layout->addLayout(row);

  // Shared by the button and Return: blank or all-space input is ignored, and the field is cleared
  // before the request goes out.
  const auto define = [this] {
    const QString name = _newKeyword->text().trimmed();
    if (name.isEmpty()) return;
    _newKeyword->clear();
    emit defineRequested(name);
  };
  connect(add, &QPushButton::clicked, this, define);
  connect(_newKeyword, &QLineEdit::returnPressed, this, define);
  connect(_list, &QListWidget::itemChanged, this, &IPKeywordsPanel::_onItemChanged);
}

void IPKeywordsPanel::showKeywords(const QStringList& keywords, const QList<IPPhoto>& selectedPhotos) {
  _filling = true;
  _list->clear();
  for (const QString& keyword : keywords) {
    qsizetype carriers = 0;
    // Each bool adds 0 or 1, so with three photos selected and two carrying the keyword, carriers
    // is 2 and the item shows partly checked.
    for (const IPPhoto& photo : selectedPhotos) carriers += photo.keywords.contains(keyword);
    auto* item = new QListWidgetItem(keyword, _list);
    // With no selection the items cannot be checked by the user, so nothing can be assigned.
    const bool editable = !selectedPhotos.isEmpty();
    item->setFlags(editable ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::ItemIsEnabled);
    item->setCheckState(carriers == 0                        ? Qt::Unchecked
                        : carriers == selectedPhotos.size() ? Qt::Checked
                                                             : Qt::PartiallyChecked);
  }
  _hint->setText(selectedPhotos.isEmpty()
                     ? tr("Select photos to assign keywords.")
                     : tr("Keywords of %n selected photo(s):", nullptr, int(selectedPhotos.size())));
  _filling = false;
}

void IPKeywordsPanel::_onItemChanged(QListWidgetItem* item) {
  if (_filling) return;
  // Any state other than Unchecked counts as assign.
  emit assignRequested(item->text(), item->checkState() != Qt::Unchecked);
}
