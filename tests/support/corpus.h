// The shared corpus of test files.
#pragma once

#include <filesystem>
#include <vector>

namespace zazav {

// The folder of the GIF test suite's files (the browser-rendered frames lie in its "frames").
std::filesystem::path GifSuiteDir();
// Every .gif file of the GIF test suite, in name order.
std::vector<std::filesystem::path> GifSuiteFiles();

}  // namespace zazav
