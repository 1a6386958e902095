// Picture files as the pictures of a banner: which names are taken, how a picture that cannot be
// read is reported, what a file without a picture does. The GUI and the command line share it, so
// the same files give the same banner and the same messages.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "banner/banner_composer.h"

namespace zazav {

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

// Called when a file's picture could be read only in part (a JPEG cut short): its first
// rowsRead of dataRows rows. Called as TEmptyPictureEvent is, once per index.
using TPartPictureEvent =
    std::function<void(int index, const std::string& fileName, int rowsRead, int dataRows)>;

// A picture source over files (each a name PictureFileKind accepts), each read (ReadSourcePicture)
// when its frame is made, so that only a few are held at a time. A file that cannot be read fails
// with EPictureError naming it, when it is yielded or, for JPEG data that fails past its header,
// when it is drawn. The source may be called from several threads. holdDecodedBytes is
// ReadSourcePicture's: JPEGs whose decoded picture takes at most that many bytes are decoded when
// read, for a picture drawn more than once (at several sizes, say), the same drawing either way.
TBannerPictureSource PictureFileSource(std::vector<std::string> files,
                                       TEmptyPictureEvent onEmpty = {},
                                       TPartPictureEvent onPart = {}, int64_t holdDecodedBytes = 0);

}  // namespace zazav
