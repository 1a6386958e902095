#include "app/banner_job.h"

#include "app/bitmap_image.h"
#include "banner/picture_source.h"
#include "gif/gif_image.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

TBannerJob::TBannerJob(TImageSlotList slots, const TBannerSettings& settings, int64_t maxBytes,
                       QObject* parent)
    : QObject(parent), slots_(std::move(slots)) {
  // Emitted on the composing thread, delivered on this one: FrameMade and Finished always come
  // from the job's own thread, and not at all once it is destroyed.
  connect(
      this, &TBannerJob::FrameReady, this,
      [this](int index, int count, const QImage& frame) {
        framesMade_.load(std::memory_order_acquire);  // the frame's copy was made before
        Q_EMIT FrameMade(index, count, frame);
      },
      Qt::QueuedConnection);
  connect(
      this, &TBannerJob::WorkEnded, this,
      [this] {
        ended_.load(std::memory_order_acquire);  // the results were kept before
        done_ = true;
        Q_EMIT Finished();
      },
      Qt::QueuedConnection);
  thread_.reset(QThread::create([this, settings, maxBytes] { Run(settings, maxBytes); }));
  thread_->setObjectName(QStringLiteral("BannerJob"));
  thread_->start();
}

TBannerJob::~TBannerJob() {
  Cancel();
  thread_->wait();
  threadDone_.load(std::memory_order_acquire);  // all the thread did happened before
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
      QImage copy = BitmapImage(reduced).copy();
      framesMade_.store(index + 1, std::memory_order_release);
      Q_EMIT FrameReady(index, count, copy);
    };
    const int count = static_cast<int>(slots_.size());
    if (maxBytes > 0) {
      TBannerBudgetResult fitted =
          ComposeBannerWithinBudget(count, source, settings, maxBytes, frame, [this] {
            if (cancelled_) throw EAbort("Composing cancelled");
          });
      if (cancelled_) throw EAbort("Composing cancelled");
      budgetMissed_ = fitted.Banner == nullptr;
      bytes_ = std::move(fitted.Bytes);
      fitted.Banner.reset();
      choice_ = std::move(fitted);
    } else {
      TMemoryStream output;
      ComposeBanner(count, source, settings, frame, &output);
      bytes_ = output.TakeBytes();
      choice_.Colors = settings.Colors;
    }
  } catch (...) {
    error_ = std::current_exception();
    bytes_.clear();
  }
  ended_.store(true, std::memory_order_release);
  Q_EMIT WorkEnded();
  threadDone_.store(true, std::memory_order_release);
}

}  // namespace zazav
