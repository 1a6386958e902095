#include "banner/picture_source.h"

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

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
                                       TPartPictureEvent onPart) {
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
  return [state](int index) {
    const std::string& name = state->files.at(static_cast<size_t>(index));
    std::shared_ptr<const TSourcePicture> picture =
        ReadNamingFile(name, [&] { return ReadSourcePicture(name); });
    if (picture == nullptr) {
      throw EPictureError(name, std::string("not a ") + PictureFileExtensions() + " file");
    }
    if (picture->Empty()) {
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

TBannerPictureSource KeepingPictures(TBannerPictureSource source) {
  // One slot per index, each with its own lock, so that workers read different files side by side
  // and two asking for the same index wait for one read.
  struct Slot {
    std::mutex lock;
    std::shared_ptr<const TSourcePicture> picture;
  };
  struct State {
    TBannerPictureSource source;
    std::mutex lock;
    std::unordered_map<int, std::unique_ptr<Slot>> slots;
  };
  auto state = std::make_shared<State>();
  state->source = std::move(source);
  return [state](int index) {
    Slot* slot;
    {
      std::lock_guard<std::mutex> lock(state->lock);
      std::unique_ptr<Slot>& s = state->slots[index];
      if (!s) s = std::make_unique<Slot>();
      slot = s.get();
    }
    std::lock_guard<std::mutex> lock(slot->lock);
    if (!slot->picture) slot->picture = state->source(index);
    return slot->picture;
  };
}

}  // namespace zazav
