// zazav-cli: the command line of zazav.
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"

int main(int argc, char** argv) {
  // Every frame decodes, stretches and reduces pictures of megabytes: keep freed blocks for the
  // next frame instead of returning them to the system and faulting fresh pages in again. (32 MB
  // is the largest threshold the allocator accepts; a larger one is refused and changes nothing.)
  // Larger blocks still (a 12-megapixel photo is 36 MB) would be mapped afresh for every picture
  // and every page of them faulted in and cleared again, so no block is given its own mapping.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  std::vector<std::string> args(argv + 1, argv + argc);
  return zazav::RunCli(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
