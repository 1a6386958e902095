#include "app/banner_job.h"

#include "app/application.h"
#include "banner/picture_source.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

TBannerJob::TBannerJob(TImageSlotList slots, const TBannerSettings& settings, int64_t maxBytes,
                       TFrameEvent onFrame, TDoneEvent onDone)
    : slots_(std::move(slots)), onFrame_(std::move(onFrame)), onDone_(std::move(onDone)) {
  thread_ = std::thread([this, settings, maxBytes] { Run(settings, maxBytes); });
}

TBannerJob::~TBannerJob() {
  Cancel();
  Join();
}

void TBannerJob::Join() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

std::unique_ptr<TGIFImage> TBannerJob::TakeImage() {
  return std::move(image_);
}

void TBannerJob::Run(const TBannerSettings& settings, int64_t maxBytes) {
  try {
    const TBannerPictureSource source = [this, background = settings.Background](int index) {
      if (cancelled_) throw EAbort("Composing cancelled");
      const TImageSlot& slot = *slots_[static_cast<size_t>(index)];
      return ReadNamingFile(slot.FileName(), [&] { return slot.Picture(background); });
    };
    const TBannerFrameEvent frame = [this](int index, int count, const TBitmap& reduced) {
      if (cancelled_) throw EAbort("Composing cancelled");
      if (onFrame_) onFrame_(index, count, reduced);
    };
    const int count = static_cast<int>(slots_.size());
    if (maxBytes > 0) {
      TBannerBudgetResult fitted =
          ComposeBannerWithinBudget(count, source, settings, maxBytes, frame, [this] {
            if (cancelled_) throw EAbort("Composing cancelled");
          });
      if (cancelled_) throw EAbort("Composing cancelled");
      image_ = std::move(fitted.Banner);
      bytes_ = std::move(fitted.Bytes);
      budgetMissed_ = image_ == nullptr;
      choice_ = std::move(fitted);
    } else {
      TMemoryStream output;
      image_ = ComposeBanner(count, source, settings, frame, &output);
      bytes_ = output.TakeBytes();
      choice_.Colors = settings.Colors;
    }
  } catch (...) {
    error_ = std::current_exception();
    image_.reset();
    bytes_.clear();
  }
  done_ = true;
  if (onDone_) onDone_();
}

}  // namespace zazav
