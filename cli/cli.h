// zazav-cli: composing banners, and looking into GIF files, from the command line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace zazav {

// Runs one command (args: the arguments after the program name), writing its report to out and
// its notices, progress and errors to err. Progress lines ("frame 3/40") are written only when
// showProgress is set (the command line sets it when stderr is a terminal). Returns the exit
// status: 0 success, 1 failure, 2 wrong arguments.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool showProgress);

}  // namespace zazav
