#include "app/picture_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <new>
#include <thread>

#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"

namespace zazav {

TLoadResult LoadPictureResult(const QString& fileName, const TPictureSource& source) {
  TLoadResult result;
  result.FileName = fileName;
  const QFileInfo info(fileName);
  if (info.isDir()) {
    result.Reason = QCoreApplication::translate("zazav", "폴더입니다");
    return result;
  }
  try {
    result.Slot = source(fileName.toStdString());
    if (result.Slot == nullptr)
      result.Reason = QCoreApplication::translate("zazav", "지원하지 않는 형식입니다");
  } catch (const std::bad_alloc&) {
    result.Reason = QCoreApplication::translate("zazav", "메모리가 부족합니다");
  } catch (const std::exception& e) {
    result.Reason = info.exists() ? QCoreApplication::translate("zazav", "읽을 수 없습니다 (%1)")
                                        .arg(QString::fromUtf8(e.what()))
                                  : QCoreApplication::translate("zazav", "파일이 없습니다");
  } catch (...) {
    result.Reason = QCoreApplication::translate("zazav", "읽을 수 없습니다");
  }
  if (result.Slot != nullptr) result.Reason.clear();
  return result;
}

TPictureLoader::TPictureLoader(const QStringList& fileNames, TPictureSource source, int threads,
                               QObject* parent)
    : QObject(parent),
      fileNames_(fileNames),
      source_(std::move(source)),
      results_(static_cast<size_t>(fileNames_.size())) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  // Emitted on the loading thread, delivered on this one; nothing is delivered after a cancel,
  // nor once the loader is destroyed.
  connect(
      this, &TPictureLoader::ResultReady, this,
      [this](int index) {
        resultsMade_.load(std::memory_order_acquire);  // the result was kept before
        const TLoadResult result = std::move(results_[static_cast<size_t>(index)]);
        if (!cancelled_) Q_EMIT Loaded(index, result);
      },
      Qt::QueuedConnection);
  connect(
      this, &TPictureLoader::WorkEnded, this,
      [this] {
        if (!cancelled_) Q_EMIT Finished();
      },
      Qt::QueuedConnection);
  thread_.reset(QThread::create([this, threads] { Run(threads); }));
  thread_->setObjectName(QStringLiteral("PictureLoader"));
  thread_->start();
}

TPictureLoader::~TPictureLoader() {
  Cancel();
  thread_->wait();
  threadDone_.load(std::memory_order_acquire);  // all the thread did happened before
}

void TPictureLoader::Run(int threads) {
  const int count = Count();
  try {
    RunInOrder<int, TLoadResult>(
        count, std::min(threads, count),
        [this](int&, int index) {
          if (cancelled_) throw EAbort("Loading cancelled");
          return LoadPictureResult(fileNames_.at(index), source_);
        },
        [this](int index, TLoadResult result) {
          if (cancelled_) throw EAbort("Loading cancelled");
          results_[static_cast<size_t>(index)] = std::move(result);
          resultsMade_.store(index + 1, std::memory_order_release);
          Q_EMIT ResultReady(index);
        });
    Q_EMIT WorkEnded();
  } catch (...) {
    // Cancelled: nothing more is reported.
  }
  threadDone_.store(true, std::memory_order_release);
}

}  // namespace zazav
