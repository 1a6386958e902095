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

std::string FailureReason(const std::exception& failure) {
  return dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ? "out of memory"
                                                                  : failure.what();
}

namespace {

// A picture file's graphic whose failures while drawing name the file, as its failures while
// loading do.
class TNamedPicture final : public TGraphic {
 public:
  TNamedPicture(std::shared_ptr<TGraphic> picture, const std::string& name)
      : picture_(std::move(picture)), name_(name) {}
  int Width() const override { return picture_->Width(); }
  int Height() const override { return picture_->Height(); }
  void SetWidth(int value) override { picture_->SetWidth(value); }
  void SetHeight(int value) override { picture_->SetHeight(value); }
  bool Empty() const override { return picture_->Empty(); }
  void Draw(TCanvas& canvas, const TRect& rect) override {
    ReadNamingFile(name_, [&] { picture_->Draw(canvas, rect); });
  }
  void LoadFromStream(TStream& stream) override { picture_->LoadFromStream(stream); }
  void SaveToStream(TStream& stream) override { picture_->SaveToStream(stream); }

 private:
  std::shared_ptr<TGraphic> picture_;
  std::string name_;
};

}  // namespace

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
    std::shared_ptr<TGraphic> picture = ReadNamingFile(name, [&] {
      std::unique_lock<std::mutex> lock(state->gifLoad, std::defer_lock);
      if (PictureFileReadKind(name) == TPictureFileKind::pkGIF) lock.lock();
      return LoadPictureForDrawing(name, background);
    });
    if (picture == nullptr) {
      throw EPictureError(name, std::string("not a ") + PictureFileExtensions() + " file");
    }
    if (picture->Empty()) {
      std::lock_guard<std::mutex> lock(state->emptyLock);
      if (state->reportedEmpty.insert(index).second && state->onEmpty) state->onEmpty(index, name);
    }
    // A JPEG decoded while it is drawn may still fail there.
    if (dynamic_cast<TBitmap*>(picture.get()) == nullptr) {
      picture = std::make_shared<TNamedPicture>(std::move(picture), name);
    }
    return picture;
  };
}

}  // namespace zazav
