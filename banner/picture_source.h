// Picture files as the pictures of a banner: which names are taken, how a picture that cannot be
// read is reported, what a file without a picture does. The GUI and the command line share it, so
// the same files give the same banner and the same messages.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "banner/banner_composer.h"
#include "platform/exceptions.h"

namespace zazav {

// A picture file that cannot be read: names the file and says why. The message is
// "cannot read NAME: REASON" (REASON "out of memory" when its pixels do not fit).
class EPictureError : public Exception {
 public:
  EPictureError(std::string fileName, std::string reason)
      : Exception("cannot read " + fileName + ": " + reason),
        fileName_(std::move(fileName)),
        reason_(std::move(reason)) {}
  const std::string& FileName() const { return fileName_; }
  const std::string& Reason() const { return reason_; }

 private:
  std::string fileName_;
  std::string reason_;
};

// What a failure says of itself: "out of memory" for std::bad_alloc, else its message.
std::string FailureReason(const std::exception& failure);

// Returns read()'s result; a std::exception leaving it (std::bad_alloc included) becomes an
// EPictureError naming fileName, with the failure's reason. Other exceptions pass unchanged.
template <class Read>
decltype(auto) ReadNamingFile(const std::string& fileName, Read&& read) {
  try {
    return read();
  } catch (const std::exception& e) {
    throw EPictureError(fileName, FailureReason(e));
  }
}

// Splits names into the picture files the composer reads (kept in their order) and the others
// (skipped), by PictureFileKind.
struct TPictureFileSelection {
  std::vector<std::string> Pictures;
  std::vector<std::string> Skipped;
};
TPictureFileSelection SelectPictureFiles(const std::vector<std::string>& names);

// Called when a file holds no picture (a GIF without frames, say): its frame repeats the
// previous one (black for the first). Called once per index, never beside itself or another call
// of the same source, possibly from a worker thread.
using TEmptyPictureEvent = std::function<void(int index, const std::string& fileName)>;

// A picture source over files (each a name PictureFileKind accepts), loaded when their frame is
// made so that only a few are held at a time; transparent pixels of PNG, WebP and HEIF pictures
// are laid over background; JPEG files are decoded while they are drawn (LoadPictureForDrawing). A
// file that cannot be read fails with EPictureError naming it, when it is yielded or, for JPEG
// data that fails past its header, when it is drawn. GIF files are read one at a time. The source
// may be called from several threads.
TBannerPictureSource PictureFileSource(std::vector<std::string> files,
                                       TEmptyPictureEvent onEmpty = {},
                                       TColor background = clWhite);

}  // namespace zazav
