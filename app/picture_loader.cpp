/*
 * Turns picture file names into load results. LoadPictureResult runs one file through the picture
 * source, turning each failure into a sentence for the user and noting pictures that were read
 * only in part. TPictureLoader runs these on a thread of its own through RunInOrder. Each result
 * is stored in results_ and its index is signalled. Queued connections carry the index back to the
 * loader's thread, where the result is moved out and emitted as Loaded, followed by Finished. The
 * cancelled_ flag is checked at each step, so a cancel stops both the work and the delivery.
 */
#include "app/picture_loader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <new>

#include "platform/exceptions.h"
#include "platform/ordered_worker_pool.h"

namespace zazav {

namespace {

// The decoders' words that a user is told in a sentence of their own: a failure whose message
// starts with (or, for kAnywhere, holds) the words gets the sentence, the words themselves left
// out.
enum class TMatch { kStart, kAnywhere };
struct TKnownFailure {
  const char* words;
  TMatch match;
  const char* sentence;
};
// The first matching entry wins, so the order matters; for example, a message starting "PNG error:
// end of stream" gets that entry's sentence.
constexpr TKnownFailure kKnownFailures[] = {
    {"Empty input file", TMatch::kAnywhere, QT_TRANSLATE_NOOP("zazav", "빈 파일입니다.")},
    {"JPEG error: Not a JPEG file", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "JPEG 파일이 아닙니다.")},
    {"JPEG error: Premature end of JPEG file", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "JPEG 파일이 중간에 끊겨 그림이 없습니다.")},
    {"JPEG error: Unsupported JPEG colour space", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "지원하지 않는 JPEG 색 공간입니다.")},
    {"PNG error: invalid signature", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "PNG 파일이 아닙니다.")},
    {"PNG error: end of stream", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "파일이 중간에 끊겼습니다.")},
    {"empty image", TMatch::kAnywhere, QT_TRANSLATE_NOOP("zazav", "그림의 크기가 0입니다.")},
    {"image too large", TMatch::kAnywhere, QT_TRANSLATE_NOOP("zazav", "그림이 너무 큽니다.")},
    {"file too large", TMatch::kAnywhere, QT_TRANSLATE_NOOP("zazav", "파일이 너무 큽니다.")},
    {"Bitmap image is not valid", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "올바른 비트맵 파일이 아닙니다.")},
    {"The file holds no picture", TMatch::kStart,
     QT_TRANSLATE_NOOP("zazav", "파일에 그림이 없습니다.")},
    {"Permission denied", TMatch::kAnywhere,
     QT_TRANSLATE_NOOP("zazav", "파일을 읽을 권한이 없습니다.")},
};

}  // namespace

QString UnreadableReason(const QString& words) {
  for (const TKnownFailure& known : kKnownFailures) {
    const QString w = QString::fromUtf8(known.words);
    if (known.match == TMatch::kStart ? words.startsWith(w) : words.contains(w)) {
      return QCoreApplication::translate("zazav", "읽을 수 없습니다: %1")
          .arg(QCoreApplication::translate("zazav", known.sentence));
    }
  }
  // Messages that match no entry are shown with their raw words in parentheses.
  return QCoreApplication::translate("zazav", "읽을 수 없습니다 (%1)").arg(words);
}

TLoadResult LoadPictureResult(const QString& fileName, const TPictureSource& source) {
  TLoadResult result;
  result.FileName = fileName;
  const QFileInfo info(fileName);
  // A folder is refused before the source is asked to read it.
  if (info.isDir()) {
    result.Reason = QCoreApplication::translate("zazav", "폴더입니다");
    return result;
  }
  try {
    result.Slot = source(fileName.toStdString());
    // A null slot without an exception means the source does not take this kind of file.
    if (result.Slot == nullptr)
      result.Reason = QCoreApplication::translate("zazav", "지원하지 않는 형식입니다");
  } catch (const std::bad_alloc&) {
    result.Reason = QCoreApplication::translate("zazav", "메모리가 부족합니다");
  } catch (const std::exception& e) {
    result.Reason = info.exists() ? UnreadableReason(QString::fromUtf8(e.what()))
                                  : QCoreApplication::translate("zazav", "파일이 없습니다");
  } catch (...) {
    result.Reason = QCoreApplication::translate("zazav", "읽을 수 없습니다");
  }
  // A slot means success, so any reason set earlier is cleared. A partly read picture of 100 data
  // rows with 60 read gets a warning naming 100 and 60.
  if (result.Slot != nullptr) {
    result.Reason.clear();
    const TSourcePicture& picture = *result.Slot->Picture();
    if (picture.ReadInPart()) {
      result.Warning = QCoreApplication::translate("zazav", "%1줄 중 위의 %2줄만 읽었습니다")
                           .arg(picture.DataRows())
                           .arg(picture.RowsRead());
    }
  }
  return result;
}

TPictureLoader::TPictureLoader(const QStringList& fileNames, TPictureSource source, int threads,
                               QObject* parent)
    : QObject(parent),
      fileNames_(fileNames),
      source_(std::move(source)),
      results_(static_cast<size_t>(fileNames_.size())) {
  // A count of zero or less means the machine's ideal thread count, but never fewer than one.
  if (threads <= 0) threads = std::max(1, QThread::idealThreadCount());
  // Emitted on the loading thread, delivered on this one; nothing is delivered after a cancel,
  // nor once the loader is destroyed.
  connect(
      this, &TPictureLoader::ResultReady, this,
      [this](int index) {
        // The acquire pairs with the release store in Run, so the result written into results_ is
        // visible here.
        resultsMade_.load(std::memory_order_acquire);  // the result was kept before
        // The result is moved out because each index is delivered once.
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
  // The thread captures this; the destructor cancels and waits for it, so the loader outlives Run.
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
    // No more workers than files: three files with eight threads use three workers.
    RunInOrder<int, TLoadResult>(
        count, std::min(threads, count),
        [this](int&, int index) {
          // Throwing EAbort unwinds out of RunInOrder into the catch below, so WorkEnded is never
          // emitted after a cancel.
          if (cancelled_) throw EAbort("Loading cancelled");
          return LoadPictureResult(fileNames_.at(index), source_);
        },
        [this](int index, TLoadResult result) {
          if (cancelled_) throw EAbort("Loading cancelled");
          // The result is stored before resultsMade_ is released and the index signalled, so the
          // receiver finds it filled.
          results_[static_cast<size_t>(index)] = std::move(result);
          resultsMade_.store(index + 1, std::memory_order_release);
          Q_EMIT ResultReady(index);
        });
    Q_EMIT WorkEnded();
  } catch (...) {
    // Cancelled: nothing more is reported.
  }
  // The release pairs with the destructor's acquire once wait() returns.
  threadDone_.store(true, std::memory_order_release);
}

}  // namespace zazav
