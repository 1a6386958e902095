// The composer window: composes the collected pictures into the banner off the
// user-interface thread, shows the frames as they are made, plays the finished banner and saves
// it.
#pragma once

#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/banner_job.h"
#include "app/image_slots.h"
#include "app/settings_store.h"
#include "banner/banner_composer.h"
#include "banner/budget_search.h"

class QFrame;
class QImage;
class QLabel;
class QPushButton;
class QScrollArea;

namespace zazav {

class TImageControl;

// What is made and saved beside the main banner: the ad platform whose rules each size is made
// to and checked against before saving, and more sizes, each saved as a file of its own.
struct TBannerOutputs {
  TAdTarget Target = TAdTarget::atNone;
  std::vector<TBannerSize> ExtraSizes;
};

class TComposerWindow : public QWidget {
  Q_OBJECT

 public:
  // The client area is the banner plus these borders.
  static constexpr int kBorderWidth = 24;   // 2 x (inner border 10 + sunken edge 2)
  static constexpr int kBorderHeight = 73;  // the same 24 + the button panel's 49
  static constexpr int kButtonPanelHeight = 49;
  // A window narrower than this cuts its caption short: its button panel is kSizeLineHeight
  // taller, with the finished banner's size and colours in a line under the save button.
  static constexpr int kNarrowWidth = 300;
  static constexpr int kSizeLineHeight = 14;

  // Creating the window adds dfDirectDraw to the process-wide draw flags.
  explicit TComposerWindow(QWidget* parent = nullptr);
  ~TComposerWindow() override;

  // Sizes the window for a banner of settings' size, shows it and composes slots (1 to 40); with
  // settings.MaxBytes above 0 within that file size (fewer colours per frame when needed). The
  // window never leaves the screen's available area: when the banner and its borders do not fit,
  // the preview, still pixel for pixel, scrolls, and the save button stays in view.
  // With outputs, each size is made to the target's rules (its byte limit where settings set no
  // budget, its time, play and frame-rate rules) and the extra sizes follow the main one.
  void ShowAndCompose(const TImageSlotList& slots, const TBannerSettings& settings,
                      const TBannerOutputs& outputs = {});
  bool Composing() const { return job_ != nullptr; }
  // Whether a stopped composition has yet to end (its threads are still at work).
  bool WindingDown() const { return jobs_.size() > (job_ != nullptr ? 1U : 0U); }
  // Frames shown in the preview while the current composition runs.
  int FramesShown() const { return framesShown_; }
  // Frames the latest composition has made so far, also after it was stopped: it stops at the
  // frame in hand.
  int FramesMade() const;
  // The file bytes of the last finished banner (empty when there is none).
  const std::vector<uint8_t>& BannerBytes() const { return bytes_; }
  // A finished banner that has not been saved.
  bool UnsavedBanner() const { return !bytes_.empty() && !saved_; }
  // Lets the finished banner go, saved or not (the user agreed to end without saving it).
  void DropBanner();
  // The finished banner's size and colours per frame in one line, "50.1 KB · 32–128색" (also the
  // preview's tooltip); empty while there is no banner.
  QString BannerLine() const;
  // What the last finished composition needed, in one line: its colours per frame and size, and
  // whether it kept within its budget, with what the budget needed ("256색, 38 KB" or
  // "150 KB 이하: 프레임당 64색, 디더 없음, 팔레트 다듬음, 142.3 KB"); empty before the first one.
  const QString& LastComposition() const { return lastComposition_; }

  // The finished extra sizes' banners (those made within their budget).
  const std::vector<TBannerJob::TExtraBanner>& ExtraBanners() const { return extras_; }
  // The check of every banner about to be saved, as the window shows it before saving; passes
  // tells whether every rule is kept and every size was made.
  QString CheckReport(bool* passes = nullptr) const;
  // name with the size before its suffix: "/a/campaign.gif" -> "/a/campaign-300x250.gif".
  static QString SizedFileName(const QString& name, int width, int height);
  // "저 장" (also Return and Ctrl+S): asks for a file and writes the banner there; closes the
  // window once it is written, and keeps it open with its banner when the user cancels the file
  // dialog or writing fails. With a target or extra sizes the check of every file is shown
  // first; with extra sizes each size is written as NAME-WxH.gif beside the name chosen.
  void SaveClicked();

  TImageControl* Preview() const { return preview_; }

  // The caption for a finished banner of that many bytes, e.g. "완료 (38.0 KB)", the size as
  // FileSizeText writes it.
  static QString CaptionForSize(int64_t bytes);
  // What a banner kept within its budget was made with, in one line: "프레임당 48색, 디더 25%,
  // 손실 압축 20, 팔레트 다듬음" or "프레임당 24–64색, 디더 없음"; "프레임당 256색" for the
  // settings as given.
  static QString ChoiceText(const TBannerBudgetResult& choice);
  // The caption while composing, when `made` of `count` frames are made: "만드는 중 12/40".
  static QString CaptionForProgress(int made, int count);
  // The caption while a size budget's search runs: "크기 맞추는 중 (시도 3) 12/40".
  static QString CaptionForSearch(int attempt, int made, int count);

 protected:
  // With an unsaved banner, asks first: 저장 saves it and closes once it is written, 저장 안 함
  // lets it go, 취소 keeps the window open.
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 Q_SIGNALS:
  // A banner was finished, or the finished one was let go (BannerLine tells which).
  void BannerChanged();

 private:
  void ComposeBanner(const TImageSlotList& slots, const TBannerSettings& settings,
                     const TBannerOutputs& outputs);
  void ShowFrame(uint64_t generation, int index, const QImage& frame);
  void JobFinished(TBannerJob* finished);
  void CancelComposing();
  // Asks for a file and writes the banner there; false when the user cancelled.
  bool SaveBanner();
  // Writes bytes to fileName; false (the user told) when it fails.
  bool WriteBanner(const QString& fileName, const std::vector<uint8_t>& bytes);
  void EndComposing();

  QFrame* previewPanel_ = nullptr;
  QScrollArea* scroller_ = nullptr;
  TImageControl* preview_ = nullptr;
  QFrame* buttonPanel_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QLabel* sizeLine_ = nullptr;  // BannerLine under the save button, in a narrow window

  std::vector<std::unique_ptr<TBannerJob>> jobs_;  // the current one and any still winding down
  TBannerJob* job_ = nullptr;                      // the current composition
  uint64_t generation_ = 0;                        // counts compositions
  bool waitCursor_ = false;
  int framesShown_ = 0;
  const TBannerJob* lastJob_ = nullptr;  // the latest composition, while it is in jobs_
  int lastFramesMade_ = 0;               // its frames, once it has ended
  int frameCount_ = 0;
  std::vector<uint8_t> bytes_;
  TBannerSettings made_;  // the settings the finished banner was composed with
  std::vector<TBannerJob::TExtraBanner> extras_;
  TBannerOutputs outputs_;
  bool saved_ = false;
  int64_t maxBytes_ = 0;  // the budget of the current composition
  QString lastComposition_;
  QString colors_;  // the finished banner's colours per frame, as ColorCountText writes them
};

}  // namespace zazav
