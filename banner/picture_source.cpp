#include "banner/picture_source.h"

#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "banner/picture_file.h"

namespace zazav {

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
                                       TColor background) {
  struct State {
    std::vector<std::string> files;
    TEmptyPictureEvent onEmpty;
    std::mutex gifLoad;
    std::mutex emptyLock;
    std::set<int> reportedEmpty;
  };
  auto state = std::make_shared<State>();
  state->files = std::move(files);
  state->onEmpty = std::move(onEmpty);
  return [state, background](int index) {
    const std::string& name = state->files.at(static_cast<size_t>(index));
    std::shared_ptr<TBitmap> picture;
    try {
      std::unique_lock<std::mutex> lock(state->gifLoad, std::defer_lock);
      if (PictureFileKind(name) == TPictureFileKind::pkGIF) lock.lock();
      picture = LoadPictureFile(name, background);
    } catch (const std::bad_alloc&) {
      throw EPictureError("cannot read " + name + ": out of memory");
    } catch (const std::exception& e) {
      throw EPictureError("cannot read " + name + ": " + e.what());
    }
    if (picture == nullptr) {
      throw EPictureError("cannot read " + name + ": not a " + PictureFileExtensions() + " file");
    }
    if (picture->Empty()) {
      std::lock_guard<std::mutex> lock(state->emptyLock);
      if (state->reportedEmpty.insert(index).second && state->onEmpty) state->onEmpty(index, name);
    }
    return picture;
  };
}

}  // namespace zazav
