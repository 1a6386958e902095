/*
 * Turns file names into a picture source callback. A shared State keeps the files and callbacks
 * alive in every copy of the returned function. Its sets remember the reported indices, so an
 * empty or partly read file triggers its callback once, however often or on whichever threads it
 * is read.
 */
#include "banner/picture_source.h"

#include <memory>
#include <mutex>
#include <set>

#include "banner/picture_file.h"

namespace zazav {

// Each list keeps the names in their original relative order.
TPictureFileSelection SelectPictureFiles(const std::vector<std::string>& names) {
  TPictureFileSelection selection;
  for (const std::string& name : names) {
    if (PictureFileKind(name) == TPictureFileKind::pkNone) {
      selection.Skipped.push_back(name);
    } else {
      selection.Pictures.push_back(name);
    }
  }
  return selection;
}

TBannerPictureSource PictureFileSource(std::vector<std::string> files, TEmptyPictureEvent onEmpty,
                                       TPartPictureEvent onPart, int64_t holdDecodedBytes) {
  struct State {
    std::vector<std::string> files;
    TEmptyPictureEvent onEmpty;
    TPartPictureEvent onPart;
    std::mutex emptyLock;
    std::set<int> reportedEmpty;
    std::set<int> reportedPart;
  };
  auto state = std::make_shared<State>();
  state->files = std::move(files);
  state->onEmpty = std::move(onEmpty);
  state->onPart = std::move(onPart);
  return [state, holdDecodedBytes](int index) {
    // at() throws std::out_of_range for an index outside the files.
    const std::string& name = state->files.at(static_cast<size_t>(index));
    std::shared_ptr<const TSourcePicture> picture =
        ReadNamingFile(name, [&] { return ReadSourcePicture(name, holdDecodedBytes); });
    if (picture == nullptr) {
      // nullptr means the extension was not taken.
      throw EPictureError(name, std::string("not a ") + PictureFileExtensions() + " file");
    }
    if (picture->Empty()) {
      // One mutex guards both sets and serialises the callbacks; insert's second is false for an
      // index already reported.
      std::lock_guard<std::mutex> lock(state->emptyLock);
      if (state->reportedEmpty.insert(index).second && state->onEmpty) state->onEmpty(index, name);
    } else if (picture->ReadInPart()) {
      std::lock_guard<std::mutex> lock(state->emptyLock);
      if (state->reportedPart.insert(index).second && state->onPart) {
        state->onPart(index, name, picture->RowsRead(), picture->DataRows());
      }
    }
    return picture;
  };
}

}  // namespace zazav
