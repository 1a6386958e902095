// Loads picture files into slots on worker threads, so that the window stays responsive while
// large photos decode. Results come back on the thread that owns the loader, one at a time and in
// the order of the files, as queued signals.
#pragma once

#include <QObject>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/image_slots.h"

namespace zazav {

// One file of a batch, as loading left it: a slot, or the reason it is not one.
struct TLoadResult {
  QString FileName;
  std::shared_ptr<const TImageSlot> Slot;  // null when the file was not loaded
  QString Reason;                          // why not, for the user
  QString Warning;                         // for a slot: what could not be read of the file
};

// Makes a slot of a file: null for a kind of file that is not read, an exception when the file
// cannot be read. Called on worker threads.
using TPictureSource = std::function<std::shared_ptr<const TImageSlot>(const std::string&)>;

// Why a file could not be read, told from a decoder's message: "읽을 수 없습니다: " and a sentence
// of the user's language for the failures the table knows ("JPEG error: Empty input file": the
// file is empty), else "읽을 수 없습니다 (words)" with the decoder's own words in parentheses.
QString UnreadableReason(const QString& words);

// The slot of a file as the windows make it (TImageSlot::Load), and the reasons given when it
// cannot be made.
TLoadResult LoadPictureResult(const QString& fileName, const TPictureSource& source);

class TPictureLoader : public QObject {
  Q_OBJECT

 public:
  // Starts loading fileNames at once on up to `threads` worker threads (0: one per hardware
  // thread).
  TPictureLoader(const QStringList& fileNames, TPictureSource source, int threads = 0,
                 QObject* parent = nullptr);
  // Cancels and waits for the workers (at most the pictures being decoded at that moment).
  ~TPictureLoader() override;
  TPictureLoader(const TPictureLoader&) = delete;
  TPictureLoader& operator=(const TPictureLoader&) = delete;

  // Stops handing out results; the workers end after the pictures they are decoding.
  void Cancel() { cancelled_ = true; }
  int Count() const { return static_cast<int>(fileNames_.size()); }

 Q_SIGNALS:
  // Each file's result, in the order of the files.
  void Loaded(int index, const zazav::TLoadResult& result);
  // After the last result (not after a cancel).
  void Finished();

  // The loading thread's hand-over, queued to the loader's own thread; receivers take Loaded and
  // Finished.
  void ResultReady(int index);
  void WorkEnded();

 private:
  void Run(int threads);

  // Read by several workers at once: const, so that no access detaches it.
  const QStringList fileNames_;
  TPictureSource source_;
  std::atomic<bool> cancelled_{false};
  // Each file's result, kept by the loading thread until this thread hands it on; resultsMade_ is
  // stored after each is kept (release) and read before it is taken (acquire), threadDone_ is
  // the loading thread's last act, read once the thread has ended.
  std::vector<TLoadResult> results_;
  std::atomic<int> resultsMade_{0};
  std::atomic<bool> threadDone_{false};
  std::unique_ptr<QThread> thread_;
};

}  // namespace zazav
