// The window over a sample library, in this process: it shows the scripting selection, turns
// clicks into the selection, assigns keywords, and reads a rewritten thumbnail again on reload.
#include "IPKeywordsPanel.h"
#include "IPLibrary.h"
#include "IPMainWindow.h"
#include "IPSelection.h"
#include "IPSourceList.h"
#include "IPThumbnailGrid.h"
#include "VLTStandinProcess.h"
#include "VLTTestSupport.h"

#include <QApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace {

class StandinWindow : public testing::Test {
 protected:
  // The sample is made by the service process, but the library, selection and window live in this
  // test process, so changes are read straight from the catalogue. The window takes the library
  // and selection by reference, and the member order destroys the window first, then the
  // selection, then the library.
  void SetUp() override {
    VLTEnsureQtApplication();
    const QString root = QString::fromStdString(_dir.path().string());
    const VLTStandinOutcome sample = VLTRunStandin({"--create-sample", root});
    ASSERT_EQ(sample.exitCode, 0) << sample.errorOutput.toStdString();
    QString error;
    _library = IPLibrary::openOrCreate(root, &error);
    ASSERT_TRUE(_library) << error.toStdString();
    for (const IPPhoto& photo : _library->catalogue().photos()) _ids[photo.name] = photo.id;
    // Holidays is taken to be the catalogue's first album.
    _holidays = _library->catalogue().albums().first().id;
    _selection = std::make_unique<IPSelection>(*_library);
    _window = std::make_unique<IPMainWindow>(*_library, *_selection);
    _window->show();
    // Found among the window's children, which the window owns; the fixture only keeps pointers to
    // them.
    _grid = _window->findChild<IPThumbnailGrid*>();
    _sources = _window->findChild<IPSourceList*>();
    ASSERT_TRUE(_grid && _sources);
  }

  // Finds a tile by its label and answers nullptr when no tile carries that name.
  QListWidgetItem* _tile(const char* name) const {
    for (int row = 0; row < _grid->count(); ++row)
      if (_grid->item(row)->text() == QLatin1String(name)) return _grid->item(row);
    return nullptr;
  }

  VLTTestTempDir _dir;
  std::unique_ptr<IPLibrary> _library;
  std::unique_ptr<IPSelection> _selection;
  std::unique_ptr<IPMainWindow> _window;
  IPThumbnailGrid* _grid = nullptr;
  IPSourceList* _sources = nullptr;
  QHash<QString, int> _ids;
  int _holidays = 0;
};

TEST_F(StandinWindow, ShowsTheSelectionAndTurnsClicksIntoIt) {
  // Selecting a trashed photo switches the source list to Trash and selects that photo's tile in
  // the grid.
  _selection->set({{kIPPhotoClass, _ids["Receipt"]}});  // in the trash: the view goes there
  EXPECT_EQ(_sources->currentSource().kind, IPSource::Kind::Trash);
  EXPECT_EQ(_grid->selectedPhotoIds(), QList<int>{_ids["Receipt"]});

  // Changing the source clears the selection. Tiles selected afterwards reach it in grid order,
  // Harbour before Meadow, although Meadow was selected first.
  _sources->setCurrentSource({IPSource::Kind::Library, 0});
  EXPECT_TRUE(_selection->objects().isEmpty());
  _tile("Meadow")->setSelected(true);
  _tile("Harbour")->setSelected(true);
  EXPECT_EQ(_selection->objects(), (IPObjectSpecifierList{{kIPPhotoClass, _ids["Harbour"]},
                                                          {kIPPhotoClass, _ids["Meadow"]}}));

  // Choosing an album makes the album itself the selection, in place of any photos, and the grid
  // shows its three photos.
  _sources->setCurrentSource({IPSource::Kind::Album, _holidays});
  EXPECT_EQ(_selection->objects(), (IPObjectSpecifierList{{kIPAlbumClass, _holidays}}));
  EXPECT_EQ(_grid->count(), 3);
}

TEST_F(StandinWindow, TheKeywordsPanelAssignsAndRemovesKeywordsOfTheSelectedPhotos) {
  _selection->set({{kIPPhotoClass, _ids["Meadow"]}});
  auto* list = _window->findChild<IPKeywordsPanel*>()->findChild<QListWidget*>();
  ASSERT_TRUE(list);
  const auto vaultshot = [&] { return list->findItems("Vaultshot", Qt::MatchExactly).first(); };
  vaultshot()->setCheckState(Qt::Checked);
  // Processes pending events so that the panel's change reaches the catalogue before the check.
  QApplication::processEvents();
  EXPECT_EQ(_library->catalogue().photo(_ids["Meadow"])->keywords, QStringList{"Vaultshot"});
  // The box must stay checked once the library has taken the change.
  EXPECT_EQ(vaultshot()->checkState(), Qt::Checked);
  vaultshot()->setCheckState(Qt::Unchecked);
  QApplication::processEvents();
  EXPECT_TRUE(_library->catalogue().photo(_ids["Meadow"])->keywords.isEmpty());
}

TEST_F(StandinWindow, AReloadReadsTheRewrittenThumbnailAgain) {
  const auto centre = [&] {
    // Renders the Harbour tile's icon at 150 by 150 and samples its centre pixel.
    const QImage tile = _tile("Harbour")->icon().pixmap(150, 150).toImage();
    return tile.pixelColor(tile.width() / 2, tile.height() / 2);
  };
  const QString thumbnail = _library->catalogue().photo(_ids["Harbour"])->thumbnailPath;
  // Overwrites the thumbnail file directly with a flat gray image. Until a reload, the tile still
  // shows the old picture.
  QImage cover(320, 240, QImage::Format_RGB32);
  cover.fill(QColor(128, 128, 128));
  ASSERT_TRUE(cover.save(thumbnail, "JPEG"));
  EXPECT_NE(centre(), QColor(128, 128, 128));  // behind the library's back: not seen yet

  _library->reloadPhotos({_ids["Harbour"]});
  const QColor seen = centre();
  // JPEG is lossy, so each channel may lie within 3 of 128.
  EXPECT_NEAR(seen.red(), 128, 3);
  EXPECT_NEAR(seen.green(), 128, 3);
  EXPECT_NEAR(seen.blue(), 128, 3);
}

}  // namespace
