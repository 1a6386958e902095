// The graphic base class and the registry of picture file formats.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "platform/geometry.h"
#include "platform/palette.h"
#include "platform/persistent.h"
#include "platform/stream.h"

namespace zazav {

class TCanvas;
class TGraphic;

enum class TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TPersistent* sender)>;
using TProgressEvent =
    std::function<void(TPersistent* sender, TProgressStage stage, int percentDone, bool redrawNow,
                       const TRect& rect, const std::string& message)>;

// A picture that can be drawn, measured, loaded and saved.
class TGraphic : public TPersistent {
 public:
  ~TGraphic() override = default;
  std::string ClassName() const override { return "TGraphic"; }

  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int value) = 0;
  virtual void SetHeight(int value) = 0;
  virtual bool Empty() const = 0;
  // Draws the picture stretched over rect of the canvas.
  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual HPALETTE GetPalette() { return nullptr; }
  virtual void SetPalette(HPALETTE) {}
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value) { transparent_ = value; }
  virtual bool Equals(const TGraphic* other) const { return other == this; }

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromFile(const std::string& fileName);
  virtual void SaveToFile(const std::string& fileName);

  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  bool PaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool value) { paletteModified_ = value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

  // Raises the change notification (sets Modified, calls OnChange with the given sender).
  virtual void Changed(TPersistent* sender);
  void Changed() { Changed(this); }
  // Raises the progress event, when one is set.
  virtual void Progress(TPersistent* sender, TProgressStage stage, int percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message);

 protected:
  TGraphic() = default;

 private:
  bool modified_ = false;
  bool paletteModified_ = false;
  bool transparent_ = false;
};

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// The registry of picture file formats: extension → graphic class and description.
class TPicture : public TPersistent {
 public:
  std::string ClassName() const override { return "TPicture"; }

  // Registers a file format; the extension is stored in lower case. A later registration of the
  // same extension replaces the earlier one.
  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 std::type_index graphicClass, TGraphicFactory factory);
  // Factory for a file extension (with or without the dot, any case); empty when unknown.
  static TGraphicFactory FactoryForExtension(const std::string& extension);
  // The class's first registered extension in lower case ("gif"); empty when not registered.
  static std::string GraphicExtension(std::type_index graphicClass);
  // "Description (*.ext)|*.ext" for the class's formats; empty when not registered.
  static std::string GraphicFilter(std::type_index graphicClass);

  // The held graphic.
  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic) { graphic_ = std::move(graphic); }
  // Loads a file by its extension; fails with EInvalidGraphic "Unknown picture file extension
  // (.x)".
  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName);

 private:
  std::unique_ptr<TGraphic> graphic_;
};

// Lower-cased extension of a file name without the dot ("photo.JPG" → "jpg").
std::string ExtractFileExtLower(const std::string& fileName);

}  // namespace zazav
