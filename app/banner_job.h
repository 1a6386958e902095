// One composition of the collected pictures, run on a Qt thread of its own: the composer and its
// worker threads make the frames, which come back to the thread that owns the job as queued
// signals, and the finished banner's file bytes are kept for the window that asked for them.
#pragma once

#include <QImage>
#include <QObject>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "app/image_slots.h"
#include "banner/banner_settings.h"
#include "banner/budget_search.h"
#include "gif/gif_image.h"

namespace zazav {

class TBannerJob : public QObject {
  Q_OBJECT

 public:
  // Starts making the banner of slots (1 to 40) with settings at once, through MakeBanner (within
  // settings.MaxBytes when it is above 0). The signals reach receivers on the thread that made
  // the job.
  // Then, when extras are given, the banner of the same slots at each of their settings in turn
  // (no frames shown; SizeStarted tells which).
  TBannerJob(TImageSlotList slots, const TBannerSettings& settings,
             std::vector<TBannerSettings> extras = {}, QObject* parent = nullptr);
  // Cancels and waits for the composing thread to end.
  ~TBannerJob() override;
  TBannerJob(const TBannerJob&) = delete;
  TBannerJob& operator=(const TBannerJob&) = delete;

  // Asks the composition to stop: it ends at the next picture or frame with EAbort.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // Whether Finished has been emitted.
  bool Done() const { return done_; }
  // Frames the composition has made so far (read from any thread); also after a cancel, which
  // stops it at the frame in hand.
  int FramesMade() const { return framesMade_; }

  // After Finished: the failure (EAbort when cancelled), or the banner's file bytes.
  std::exception_ptr Error() const { return error_; }
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }
  // After Finished with bytes: the banner read back from them as any viewer reads it, for the
  // preview (read on the job's thread: a large banner takes a while).
  std::unique_ptr<TGIFImage> TakePreview() { return std::move(preview_); }
  // After Finished without Error: the colours per frame of the banner, and, under a budget the
  // banner does not fit (no bytes then), the smallest size met (0: not known).
  int Colors() const { return choice_.Settings.Colors; }
  bool BudgetMissed() const { return budgetMissed_; }
  int64_t SmallestSize() const { return choice_.SmallestSize; }
  // What the banner was made with: under a budget the search's choice, else the settings as
  // given (its bytes taken out).
  const TBannerBudgetResult& Choice() const { return choice_; }

  // One extra size's banner, after Finished without Error.
  struct TExtraBanner {
    TBannerSettings Settings;  // as it was made with (under a budget: the search's choice)
    std::vector<uint8_t> Bytes;
    bool BudgetMissed = false;
    int64_t SmallestSize = 0;
  };
  std::vector<TExtraBanner> TakeExtras() { return std::move(extras_); }

 Q_SIGNALS:
  // Each frame in order as the composer reduced it, as a copy of its own (8-bit, its palette as
  // the colour table); index counts from 0 to count - 1.
  void FrameMade(int index, int count, const QImage& frame);
  // An extra size's banner is begun: index counts from 0 to count - 1.
  void SizeStarted(int index, int count);
  // Under a size budget, where the search stands: its attempt (from 1) and the frames of it made
  // so far, at most every tenth of a second.
  void SearchMade(int attempt, int frame, int frames);
  // The last signal of the job, whether the composition succeeded, failed or was cancelled.
  void Finished();

  // The composing thread's hand-over, queued to the job's own thread; receivers take FrameMade
  // and Finished.
  void FrameReady(int index, int count, const QImage& frame);
  void SearchReady(int attempt, int frame, int frames);
  void WorkEnded();
  void SizeReady(int index, int count);

 private:
  void Run(const TBannerSettings& settings, const std::vector<TBannerSettings>& extras);

  TImageSlotList slots_;
  std::atomic<bool> cancelled_{false};
  // Stored by the composing thread after each frame's copy is made and after the results are
  // kept (release), read before they are handed on (acquire).
  std::atomic<int> framesMade_{0};
  std::atomic<bool> ended_{false};
  // The composing thread's last act, read once the thread has ended.
  std::atomic<bool> threadDone_{false};
  bool done_ = false;
  std::exception_ptr error_;
  std::vector<uint8_t> bytes_;
  std::unique_ptr<TGIFImage> preview_;
  bool budgetMissed_ = false;
  TBannerBudgetResult choice_;
  std::vector<TExtraBanner> extras_;
  std::unique_ptr<QThread> thread_;
};

}  // namespace zazav
