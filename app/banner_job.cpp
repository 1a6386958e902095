/*
 * Composes a banner on a thread of its own and hands its progress back as queued signals. The
 * constructor connects the internal ready signals before starting the thread. Run feeds MakeBanner
 * through a picture source and a progress callback, each of which throws EAbort once cancelled.
 * Run then keeps the bytes, the preview and any extra sizes, or on failure keeps the exception
 * with those results cleared. WorkEnded is its last signal, and the destructor cancels and waits
 * for the thread.
 */
#include "app/banner_job.h"

#include <QElapsedTimer>

#include "app/bitmap_image.h"
#include "banner/make_banner.h"
#include "platform/exceptions.h"
#include "platform/stream.h"

namespace zazav {

TBannerJob::TBannerJob(TImageSlotList slots, const TBannerSettings& settings,
                       std::vector<TBannerSettings> extras, QObject* parent)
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
  connect(this, &TBannerJob::SizeReady, this, &TBannerJob::SizeStarted, Qt::QueuedConnection);
  connect(this, &TBannerJob::SearchReady, this, &TBannerJob::SearchMade, Qt::QueuedConnection);
  connect(
      this, &TBannerJob::WorkEnded, this,
      [this] {
        ended_.load(std::memory_order_acquire);  // the results were kept before
        done_ = true;
        Q_EMIT Finished();
      },
      Qt::QueuedConnection);
  // Started only after every connection exists, so no signal from Run is lost. Settings are copied
  // and extras moved into the lambda, so the references Run receives stay valid as long as the
  // thread runs.
  thread_.reset(
      QThread::create([this, settings, extras = std::move(extras)] { Run(settings, extras); }));
  thread_->setObjectName(QStringLiteral("BannerJob"));
  thread_->start();
}

TBannerJob::~TBannerJob() {
  Cancel();
  // Members such as slots_ and bytes_ are in use by Run until the thread ends. After Cancel, the
  // next picture or progress callback throws, which ends the wait.
  thread_->wait();
  threadDone_.load(std::memory_order_acquire);  // all the thread did happened before
}

void TBannerJob::Run(const TBannerSettings& settings, const std::vector<TBannerSettings>& extras) {
  try {
    // Checks for a cancel before every picture the composer asks for; the index goes to slots_
    // unchecked.
    const TBannerPictureSource source = [this](int index) {
      if (cancelled_) throw EAbort("Composing cancelled");
      return slots_[static_cast<size_t>(index)]->Picture();
    };
    QElapsedTimer sinceShown;  // the search's progress last handed on
    const TBannerProgressEvent progress = [this, &sinceShown](const TBannerProgress& step) {
      if (cancelled_) throw EAbort("Composing cancelled");
      if (step.Attempt > 0) {
        // The first attempt always goes out, since the timer is not yet valid. Later attempts are
        // dropped within 100 ms: of attempts at 0, 40 and 120 ms, the one at 40 ms is not sent.
        if (sinceShown.isValid() && sinceShown.elapsed() < 100) return;
        sinceShown.start();
        Q_EMIT SearchReady(step.Attempt, step.Frame, step.Frames);
        return;
      }
      // A step with no frame carries nothing to show.
      if (step.Made == nullptr) return;
      QImage copy = IndexedImage(*step.Made);
      framesMade_.store(step.Frame, std::memory_order_release);
      // Frames are counted from 1 here and from 0 in the signal, so frame 3 of 10 is sent as index
      // 2 with count 10.
      Q_EMIT FrameReady(step.Frame - 1, step.Frames, copy);
    };
    TMadeBanner made = MakeBanner(settings, static_cast<int>(slots_.size()), source, progress);
    // A cancel that arrives after the last callback still discards the result.
    if (cancelled_) throw EAbort("Composing cancelled");
    budgetMissed_ = made.BudgetMissed;
    bytes_ = std::move(made.Bytes);
    choice_ = std::move(made.Choice);
    if (!bytes_.empty()) {
      preview_ = std::make_unique<TGIFImage>();
      TMemoryStream file(bytes_);
      preview_->LoadFromStream(file);
    }
    // Extra sizes send no frames or search progress; their callback only checks for a cancel.
    const TBannerProgressEvent onlyCancel = [this](const TBannerProgress&) {
      if (cancelled_) throw EAbort("Composing cancelled");
    };
    const int count = static_cast<int>(extras.size());
    for (int i = 0; i < count; ++i) {
      Q_EMIT SizeReady(i, count);
      TMadeBanner extra = MakeBanner(extras[static_cast<size_t>(i)],
                                     static_cast<int>(slots_.size()), source, onlyCancel);
      if (cancelled_) throw EAbort("Composing cancelled");
      extras_.push_back({extra.Choice.Settings, std::move(extra.Bytes), extra.BudgetMissed,
                         extra.Choice.SmallestSize});
    }
  } catch (...) {
    // Any failure, EAbort included, drops the partial bytes, preview and extras, so the Take
    // methods hand back empty values.
    error_ = std::current_exception();
    bytes_.clear();
    preview_.reset();
    extras_.clear();
  }
  // The release store comes before WorkEnded, so the queued handler's acquire load sees every
  // result kept above.
  ended_.store(true, std::memory_order_release);
  Q_EMIT WorkEnded();
  threadDone_.store(true, std::memory_order_release);
}

}  // namespace zazav
