// One composition of the collected pictures, run off the user-interface thread: the composer
// and its worker threads make the frames, and the finished banner's GIF image and file bytes are
// kept for the window that asked for them.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/image_slots.h"
#include "banner/banner_composer.h"
#include "banner/budget_search.h"

namespace zazav {

class TGIFImage;

class TBannerJob {
 public:
  // Called on the composing thread for each frame in order, with the reduced frame bitmap (valid
  // only during the call).
  using TFrameEvent = std::function<void(int index, int count, const TBitmap& reduced)>;
  // Called on the composing thread as the last thing it does, whether the composition succeeded,
  // failed or was cancelled.
  using TDoneEvent = std::function<void()>;

  // Starts composing slots (1 to 40) with settings at once; with maxBytes above 0 within that
  // file size, as ComposeBannerWithinBudget does.
  TBannerJob(TImageSlotList slots, const TBannerSettings& settings, int64_t maxBytes,
             TFrameEvent onFrame, TDoneEvent onDone);
  // Cancels and waits for the composing thread.
  ~TBannerJob();
  TBannerJob(const TBannerJob&) = delete;
  TBannerJob& operator=(const TBannerJob&) = delete;

  // Asks the composition to stop: it ends at the next picture or frame with EAbort.
  void Cancel() { cancelled_ = true; }
  bool Cancelled() const { return cancelled_; }
  // Waits for the composing thread to end (at once when it has).
  void Join();
  bool Done() const { return done_; }

  // After Done: the failure (EAbort when cancelled), or the banner and its file bytes.
  std::exception_ptr Error() const { return error_; }
  std::unique_ptr<TGIFImage> TakeImage();
  std::vector<uint8_t> TakeBytes() { return std::move(bytes_); }
  // After Done without Error: the colours per frame of the banner, and, under a budget the banner
  // does not fit (no image nor bytes then), the smallest size met (0: not known).
  int Colors() const { return choice_.Colors; }
  bool BudgetMissed() const { return budgetMissed_; }
  int64_t SmallestSize() const { return choice_.SmallestSize; }
  // Under a budget: what the banner was made with (the banner and its bytes taken out); without
  // one only Colors is set.
  const TBannerBudgetResult& Choice() const { return choice_; }

 private:
  void Run(const TBannerSettings& settings, int64_t maxBytes);

  TImageSlotList slots_;
  TFrameEvent onFrame_;
  TDoneEvent onDone_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> done_{false};
  std::exception_ptr error_;
  std::unique_ptr<TGIFImage> image_;
  std::vector<uint8_t> bytes_;
  bool budgetMissed_ = false;
  TBannerBudgetResult choice_;
  std::thread thread_;
};

}  // namespace zazav
