/*
 * Expands the host paths of the command line into one ordered list of GIF files. CollectPictures
 * classifies each path and hands it to AddDirectory, AddPattern or AddFile; the first two filter
 * and sort names and pass them to AddFiles, so every file ends up in AddFile, which checks its
 * signature and drops repeats. A Collection local to the call carries the result, and the caller's
 * list is replaced only when all paths succeed.
 */
#include "platform/host/host_pictures.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <glob.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

namespace platform {

namespace {

bool HasGifExtension(std::string_view name) {
  if (name.size() < 4) return false;
  const std::string_view tail = name.substr(name.size() - 4);
  // Setting bit 0x20 folds ASCII capitals to small letters, so ".GIF" and ".Gif" match too.
  return tail[0] == '.' && (tail[1] | 0x20) == 'g' && (tail[2] | 0x20) == 'i' &&
         (tail[3] | 0x20) == 'f';
}

bool HasWildcard(std::string_view path) {
  return path.find_first_of("*?[") != std::string_view::npos;
}

std::string Joined(const std::string& dir, const std::string& name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

// What CollectPictures builds: the files in order, and each one's (device, inode) to keep it once.
struct Collection {
  std::vector<std::string> files;
  // stat follows symbolic links, so a link and its target, or two hard links, count as one
  // picture.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::string current_directory;
};

std::string Absolute(const Collection& c, const std::string& path) {
  // The path must not be empty, since its first character is read; CollectPictures refuses empty
  // ones beforehand.
  return path[0] == '/' ? path : Joined(c.current_directory, path);
}

// A file to show: a regular file whose first bytes are "GIF", as the viewer's signature test
// reads them. shown_as names it in a message.
bool AddFile(Collection& c, const std::string& path, const std::string& shown_as,
             std::string* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    *error = shown_as + ": " + std::strerror(errno);
    return false;
  }
  // This comes before open because opening a FIFO for reading would wait for a writer.
  if (!S_ISREG(st.st_mode)) {
    *error = shown_as + ": not a GIF file (not a regular file)";
    return false;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    *error = shown_as + ": " + std::strerror(errno);
    return false;
  }
  char signature[3] = {};
  ssize_t got = 0;
  do {
    got = pread(fd, signature, sizeof signature, 0);
  } while (got < 0 && errno == EINTR);
  // Saved because close may change errno before the message is made.
  const int read_errno = errno;
  close(fd);
  if (got < 0) {
    *error = shown_as + ": " + std::strerror(read_errno);
    return false;
  }
  if (got < 3 || std::memcmp(signature, "GIF", 3) != 0) {
    *error = shown_as + ": not a GIF file";
    return false;
  }
  // A repeat is a success, and it is tested before the limit, so naming a file again never fails
  // on a full list.
  if (!c.seen.insert({st.st_dev, st.st_ino}).second) return true;
  if (c.files.size() == kMostPictures) {
    *error = "more than " + std::to_string(kMostPictures) + " pictures";
    return false;
  }
  c.files.push_back(Absolute(c, path));
  return true;
}

// The GIF files among candidates (paths, in the order to show), or an error naming what.
bool AddFiles(Collection& c, const std::vector<std::string>& candidates, const std::string& what,
              const char* none, std::string* error) {
  size_t shown = 0;
  for (const std::string& path : candidates) {
    struct stat st {};
    // Skips what merely has the right name, such as a directory called "x.gif". A regular file
    // without the GIF signature is not skipped: AddFile fails and ends the whole collection.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (!AddFile(c, path, path, error)) return false;
    // Repeats are counted as well, so a directory whose files were all named earlier is not
    // reported as having none.
    ++shown;
  }
  if (shown == 0) {
    *error = what + ": " + none;
    return false;
  }
  return true;
}

bool AddDirectory(Collection& c, const std::string& path, std::string* error) {
  DIR* dir = opendir(path.c_str());
  if (dir == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error; only errno, cleared beforehand, tells
  // them apart.
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] != '.' && HasGifExtension(e->d_name)) names.emplace_back(e->d_name);
  }
  const int read_errno = errno;
  closedir(dir);
  if (read_errno != 0) {
    *error = path + ": " + std::strerror(read_errno);
    return false;
  }
  // Byte order puts "10.gif" before "2.gif", and capitals before small letters.
  std::sort(names.begin(), names.end());
  for (std::string& name : names) name = Joined(path, name);
  return AddFiles(c, names, path, "no GIF files in this directory", error);
}

bool AddPattern(Collection& c, const std::string& pattern, std::string* error) {
  glob_t matches{};
  const int result = glob(pattern.c_str(), GLOB_NOSORT | GLOB_TILDE, nullptr, &matches);
  std::vector<std::string> paths;
  if (result == 0) {
    for (size_t i = 0; i < matches.gl_pathc; ++i) {
      const std::string_view path = matches.gl_pathv[i];
      // With no "/" in the path rfind gives npos, and adding 1 wraps to 0, which takes the whole
      // path as the name.
      const std::string_view name = path.substr(path.rfind('/') + 1);
      if (!name.empty() && name[0] != '.' && HasGifExtension(name)) paths.emplace_back(path);
    }
  }
  globfree(&matches);
  // GLOB_NOMATCH is let through with an empty list, for which AddFiles makes the message.
  if (result != 0 && result != GLOB_NOMATCH) {
    *error = pattern + ": cannot be matched";
    return false;
  }
  std::sort(paths.begin(), paths.end());
  return AddFiles(c, paths, pattern, "no GIF file matches", error);
}

}  // namespace

bool CollectPictures(const std::vector<std::string>& paths, std::vector<std::string>* files,
                     std::string* error) {
  Collection c;
  char buffer[4096];
  // On failure the directory stays empty, which refuses relative paths below but leaves absolute
  // ones usable.
  if (getcwd(buffer, sizeof buffer) != nullptr) c.current_directory = buffer;
  for (const std::string& path : paths) {
    struct stat st {};
    bool ok = false;
    if (path.empty()) {
      *error = "\"\": " + std::string(std::strerror(ENOENT));
    } else if (path[0] != '/' && c.current_directory.empty()) {
      *error = path + ": the current directory cannot be read";
    } else if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
      ok = AddDirectory(c, path, error);
    } else if (stat(path.c_str(), &st) != 0 && HasWildcard(path)) {
      // Reached only when no such path exists, so an existing file called "a[1].gif" is taken by
      // its literal name.
      ok = AddPattern(c, path, error);
    } else {
      ok = AddFile(c, path, path, error);
    }
    if (!ok) return false;
  }
  *files = std::move(c.files);
  return true;
}

}  // namespace platform
