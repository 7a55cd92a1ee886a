// The pictures of the host form: what the paths on its command line name, as the files to show.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Drive D: lists at most this many pictures (DOS's search keeps a 16-bit entry index).
inline constexpr size_t kMostPictures = 65535;

// Turns paths into the files to show, in order, each file once (the first time it is named):
// - a directory: its GIF files (regular files named *.gif in any case, not starting with "."),
//   in the byte order of their names; its subdirectories are not entered;
// - a path that does not exist and has a wildcard (*, ? or [) in it: a pattern, as the shell
//   matches it ("~/" included), its GIF files in the byte order of their paths;
// - anything else: a file, of any name, that must exist and be a GIF.
// Every file shown must begin with "GIF". The files are absolute host paths (the current
// directory put before a relative one). False with *error, a message without "torv: " that names
// the path: a missing path, one that is not a regular file, a file that cannot be read or is not
// a GIF, a directory or pattern without GIF files, more than kMostPictures files.
bool CollectPictures(const std::vector<std::string>& paths, std::vector<std::string>* files,
                     std::string* error);

}  // namespace platform
