/*
 * Holds TGraphic's file loading and saving, its change and progress events, and a process-wide
 * registry of picture file formats. Each format maps a lower-case extension to a description, a
 * graphic class and a factory, all under one mutex. TPicture::LoadFromFile picks the factory by
 * the file's extension, builds a graphic and lets it read the file.
 */
#include "platform/graphic.h"

#include <algorithm>
#include <cctype>
#include <mutex>

#include "platform/exceptions.h"

namespace zazav {

void TGraphic::LoadFromFile(const std::string& fileName) {
  TFileStream stream(fileName, TFileMode::fmOpenRead);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const std::string& fileName) {
  TFileStream stream(fileName, TFileMode::fmCreate);
  SaveToStream(stream);
}

void TGraphic::Changed(TPersistent* sender) {
  modified_ = true;
  if (OnChange) OnChange(sender);
}

void TGraphic::Progress(TPersistent* sender, TProgressStage stage, int percentDone, bool redrawNow,
                        const TRect& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

namespace {

struct FileFormat {
  std::string extension;
  std::string description;
  std::type_index graphicClass;
  TGraphicFactory factory;
};

// Both statics are built on first use, so registering from other static initialisers does not
// depend on the order in which they run.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}

std::vector<FileFormat>& Registry() {
  static std::vector<FileFormat> formats;
  return formats;
}

std::string Lower(std::string s) {
  // Each char goes through unsigned char first, because std::tolower on a negative char is
  // undefined.
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string StripDot(const std::string& s) {
  return !s.empty() && s[0] == '.' ? s.substr(1) : s;
}

}  // namespace

std::string ExtractFileExtLower(const std::string& fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  // A dot before the last '/' belongs to a directory. Example: "dir.v2/readme" has its dot at 3
  // and slash at 6, so it gives "". "photo.JPG" gives "jpg"; "name." gives "".
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  return Lower(fileName.substr(dot + 1));
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  std::type_index graphicClass, TGraphicFactory factory) {
  std::lock_guard lock(RegistryMutex());
  const std::string ext = Lower(StripDot(extension));
  auto& formats = Registry();
  // Keeps at most one entry per extension; a re-registered extension moves to the end of the list.
  std::erase_if(formats, [&](const FileFormat& f) { return f.extension == ext; });
  formats.push_back({ext, description, graphicClass, std::move(factory)});
}

TGraphicFactory TPicture::FactoryForExtension(const std::string& extension) {
  std::lock_guard lock(RegistryMutex());
  const std::string ext = Lower(StripDot(extension));
  for (const auto& f : Registry()) {
    // The factory is returned as a copy, so callers run it after the lock is released.
    if (f.extension == ext) return f.factory;
  }
  return {};
}

std::string TPicture::GraphicExtension(std::type_index graphicClass) {
  std::lock_guard lock(RegistryMutex());
  for (const auto& f : Registry()) {
    // Takes the first match in list order, which a re-registration can change.
    if (f.graphicClass == graphicClass) return f.extension;
  }
  return {};
}

std::string TPicture::GraphicFilter(std::type_index graphicClass) {
  std::lock_guard lock(RegistryMutex());
  std::string filter;
  for (const auto& f : Registry()) {
    if (f.graphicClass != graphicClass) continue;
    if (!filter.empty()) filter += '|';
    // One "description (*.ext)|*.ext" pair per extension, joined by '|'. Example: jpg and jpeg
    // registered as "JPEG Image File" give "JPEG Image File (*.jpg)|*.jpg|JPEG Image File
    // (*.jpeg)|*.jpeg".
    filter += f.description + " (*." + f.extension + ")|*." + f.extension;
  }
  return filter;
}

void TPicture::LoadFromFile(const std::string& fileName) {
  const std::string ext = ExtractFileExtLower(fileName);
  TGraphicFactory factory = FactoryForExtension(ext);
  if (!factory) throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
  std::unique_ptr<TGraphic> graphic = factory();
  graphic->LoadFromFile(fileName);
  // Replaced only after the load succeeds; a throw keeps the previous graphic.
  graphic_ = std::move(graphic);
}

void TPicture::SaveToFile(const std::string& fileName) {
  // Without a graphic, no file is created.
  if (graphic_) graphic_->SaveToFile(fileName);
}

}  // namespace zazav
