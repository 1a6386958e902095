// The main window: collects up to 40 pictures as thumbnails and holds the banner
// settings; its finish button hands over to the composer window.
#pragma once

#include <QStringList>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/image_slots.h"
#include "app/picture_loader.h"
#include "app/settings_store.h"

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;

namespace zazav {

class TBannerStrip;
class TCheckedSpinBox;
class TComposerWindow;
class TSettingsWindow;
class TThumbnailGrid;

class TMainWindow : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 439;
  static constexpr int kClientHeight = 282;

  explicit TMainWindow(QWidget* parent = nullptr);
  ~TMainWindow() override;

  // The composer window the finish button shows (not owned). While it holds a finished banner,
  // the hint line under the thumbnails tells the banner's size and colours instead.
  void SetComposer(TComposerWindow* composer);
  // The settings kept between runs (not owned): the window takes its values now and writes there
  // what the user changes. Without a store the window starts from the defaults and keeps nothing.
  void SetSettingsStore(TSettingsStore* store);

  // The collected pictures (ImageSlots, in order) and their number (ImageCount).
  const TImageSlotList& ImageSlots() const { return slots_; }
  int ImageCount() const { return static_cast<int>(slots_.size()); }
  // Banner width and height and frame delay in tenths.
  int BannerWidth() const;
  int BannerHeight() const;
  int BannerDelay() const;
  // Fit, background, loop count and size budget of the banner (the settings window's).
  const TBannerOptions& BannerOptions() const { return options_; }
  void SetBannerOptions(const TBannerOptions& options);
  // Everything the finish button composes with: size, delay, each picture's own delay, fit,
  // background, loop count and size budget.
  TBannerSettings BannerSettings() const;

  // A picture's own delay in tenths of a second; 0 when it takes the frame delay.
  int PictureDelay(int index) const;
  // Gives a picture its own delay (kMinBannerDelay to kMaxBannerDelay), or 0 to take the frame
  // delay again.
  void SetPictureDelay(int index, int tenths);
  // Moves picture from to place to (both below ImageCount); the current column follows it.
  void MovePicture(int from, int to);

  // Loads one picture file into the next slot by its extension. Returns false, changing
  // nothing, for a file of another kind. A file that cannot be read takes no slot: the load
  // fails with EPictureError naming the file and the reason.
  bool LoadImageFile(const QString& fileName);
  // Files dropped on the window, named on the command line or chosen in the open dialog, in
  // order: they decode on worker threads and each appears in the grid once it is ready (and
  // those before it are); the window stays usable meanwhile and its caption counts them. Files
  // that cannot be added (another kind, unreadable, past the 40th) are skipped and named in one
  // message once the batch is done. selectNewest makes each added picture the current column.
  void AddFiles(const QStringList& fileNames, bool selectNewest = false);
  // Whether files are still loading.
  bool Loading() const { return loader_ != nullptr || !queue_.empty(); }
  // Where AddFiles gets its slots (TImageSlot::Load unless replaced, e.g. by a test).
  void SetPictureSource(TPictureSource source) { source_ = std::move(source); }

  // Event handlers.
  void AddPicturesClicked();              // "이미지 추가": the open dialog, several files
  void FinishClicked();                   // "완 료": shows the composer window and composes
  void ThumbnailDoubleClicked();          // removes the current column's picture
  void SizeChoiceChanged(int itemIndex);  // banner size choice
  // Text typed into the size box: a size "W x H" of the range is taken at once; anything else
  // is shown refused and stops the finish button until it is mended.
  void SizeTyped(const QString& text);
  // "배너 설정": opens the settings window (Ctrl+, the context menus and the settings button).
  // Confirming it applies and keeps what it says.
  TSettingsWindow* OpenSettings();
  // "지연 시간…" of the thumbnail menu: asks for the picture's own delay.
  void AskPictureDelay(int index);
  // The thumbnail strip's context menu for a column (shown at globalPos, not blocking).
  QMenu* ShowThumbnailMenu(int col, const QPoint& globalPos);
  void RemoveSelected();  // Delete: removes the current column's picture
  void RestoreRemoved();  // Ctrl+Z: puts the last removed picture back in its place

  TThumbnailGrid* DrawGrid() const { return thumbnails_; }
  TBannerStrip* BannerStrip() const { return bannerStrip_; }

  // The open dialog's filter, as bar-separated description|pattern pairs.
  static const char* const kOpenFilter;

  QAction* SettingsAction() const { return settingsAction_; }
  // The settings button and the summary beside it, where the banner strip is when it is blank.
  QWidget* SettingsBar() const { return settingsBar_; }
  QLabel* SettingsSummary() const { return settingsSummary_; }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  struct TQueuedFile {
    QString Name;
    bool Select = false;
    int64_t Order = 0;  // the file's place among all the files given, for the failures' list
  };
  struct TFailure {
    int64_t Order = 0;
    TLoadResult Result;
  };

  void RemoveImage(int index);
  void PaintThumbnail(QPainter& painter, int col, const QRect& rect);
  void FollowCount();
  void SaveSettings();
  void ShowSummary();
  void LoadNext();
  void TakeLoaded(int index, const TLoadResult& result);
  void EndBatch();
  void ShowLoadProgress();
  void CancelLoading();
  bool CheckTypedSettings();

  TImageSlotList slots_;
  // Pictures' own delays, by the picture (a picture removed and brought back keeps its delay).
  std::map<std::weak_ptr<const TImageSlot>, int, std::owner_less<>> ownDelays_;
  TBannerOptions options_;
  TSettingsStore* store_ = nullptr;
  TComposerWindow* composer_ = nullptr;

  // Loading: the files not yet handed to a loader, the loader at work (at most as many files as
  // there is room for), and what the batch has done so far.
  TPictureSource source_;
  std::vector<TQueuedFile> queue_;
  std::vector<TQueuedFile> loading_;
  std::unique_ptr<TPictureLoader> loader_;
  std::vector<TFailure> failures_;    // listed in the order the files were given
  std::vector<TFailure> partlyRead_;  // added with a warning, listed the same way
  int64_t nextOrder_ = 0;
  int batchFiles_ = 0;
  int batchDone_ = 0;
  // Removed pictures with their places, the last removed at the back.
  std::vector<std::pair<int, std::shared_ptr<const TImageSlot>>> removed_;

  QFrame* thumbnailPanel_ = nullptr;
  TThumbnailGrid* thumbnails_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* finishButton_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QString hint_;  // the hint line's own text
  QGroupBox* sizeGroup_ = nullptr;
  QComboBox* sizeChoice_ = nullptr;
  QLabel* widthLabel_ = nullptr;
  TCheckedSpinBox* widthField_ = nullptr;
  QLabel* heightLabel_ = nullptr;
  TCheckedSpinBox* heightField_ = nullptr;
  QGroupBox* delayGroup_ = nullptr;
  TCheckedSpinBox* delayField_ = nullptr;
  QLabel* delayUnitLabel_ = nullptr;
  TBannerStrip* bannerStrip_ = nullptr;
  QWidget* settingsBar_ = nullptr;
  QPushButton* settingsButton_ = nullptr;
  QLabel* settingsSummary_ = nullptr;
  QAction* settingsAction_ = nullptr;
};

// A window's client rectangle centred on the screen's available area.
QRect CentredOnScreen(const QWidget& window, int width, int height);

}  // namespace zazav
