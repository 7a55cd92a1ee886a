#include "platform/pc/dos_names.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/pc/machine.h"

namespace platform {

namespace {

constexpr std::string_view kDosPunctuation = "!#$%&'()-@^_`{}~";

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool HasWildcard(std::string_view text) {
  return text.find('*') != std::string_view::npos || text.find('?') != std::string_view::npos;
}

// Cleans one part of a host name for an alias: blanks and dots dropped, forbidden characters "_".
std::string AliasPart(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == ' ' || c == '.') continue;
    out += IsDosNameChar(c) ? UpperAscii(std::string_view(&c, 1))[0] : '_';
  }
  return out;
}

// Fills one part (name or extension) of an 11-byte form from text; false on a forbidden character.
bool FillPart(std::string_view text, char* out, size_t width) {
  size_t at = 0;
  for (char c : text) {
    if (c == '*') {
      while (at < width) out[at++] = '?';
      return true;
    }
    if (c != '?' && !IsDosNameChar(c)) return false;
    if (at < width) out[at++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return true;
}

bool StatAt(const std::string& dir, const std::string& name, struct stat* st) {
  const std::string path = dir == "/" ? "/" + name : dir + "/" + name;
  return stat(path.c_str(), st) == 0;
}

// Brings a directory's names up to date with its host entries and hands out names to new ones.
void AssignNames(DirectoryNames& names, std::vector<std::string>& host_names) {
  std::sort(host_names.begin(), host_names.end());
  // A plain (non-alias) name whose host file is gone gives its DOS name back.
  for (auto it = names.dos_of_host.begin(); it != names.dos_of_host.end();) {
    if (!std::binary_search(host_names.begin(), host_names.end(), it->first) &&
        it->second == UpperAscii(it->first)) {
      names.host_of_dos.erase(it->second);
      it = names.dos_of_host.erase(it);
      names.next_alias_number.clear();
    } else {
      ++it;
    }
  }
  std::vector<const std::string*> need_alias;
  for (const std::string& host : host_names) {
    if (names.dos_of_host.count(host) != 0) continue;
    const std::string upper = UpperAscii(host);
    if (IsValid83(host) && names.host_of_dos.count(upper) == 0) {
      names.dos_of_host[host] = upper;
      names.host_of_dos[upper] = host;
    } else {
      need_alias.push_back(&host);
    }
  }
  // The smallest free number of each alias's stem; the search starts where the last one of the
  // same stem ended, so a directory of many alike names costs one try a name, not one a name
  // before it.
  for (const std::string* host : need_alias) {
    uint32_t& next = names.next_alias_number[MakeAlias(*host, 1)];
    for (uint32_t number = next > 0 ? next : 1;; ++number) {
      std::string alias = MakeAlias(*host, number);
      if (names.host_of_dos.count(alias) != 0) continue;
      names.dos_of_host[*host] = alias;
      names.host_of_dos[alias] = *host;
      next = number + 1;
      break;
    }
  }
}

DirectoryNames* NamesOf(Machine& pc, const std::string& host_dir) {
  struct stat st {};
  if (stat(host_dir.c_str(), &st) != 0) return nullptr;
  return &pc.files.names[HostFileKey{st.st_dev, st.st_ino}];
}

// The DOS form of a given name, as DOS reads it: over-long parts cut to 8 and 3 characters.
std::string DosFormOfGiven(std::string_view given) {
  FcbName fcb;
  if (!HasWildcard(given) && ToFcbPattern(given, &fcb)) return FcbToText(fcb);
  return UpperAscii(given);
}

// Finds the host name behind a DOS component in a directory: its DOS name without regard to case
// first, then the host name itself (exactly, then without regard to case), then the DOS name of
// the component cut to 8.3.
bool LookUp(Machine& pc, const std::string& host_dir, std::string_view component,
            std::string* host_name) {
  // A DOS name handed out in this directory whose host entry is still there is the one a fresh
  // listing would find first (names handed out stay with their entries): no listing is needed.
  if (!HasWildcard(component)) {
    if (const DirectoryNames* names = NamesOf(pc, host_dir)) {
      const auto it = names->host_of_dos.find(UpperAscii(component));
      struct stat st {};
      if (it != names->host_of_dos.end() && StatAt(host_dir, it->second, &st)) {
        *host_name = it->second;
        return true;
      }
    }
  }
  std::vector<DosDirName> entries;
  int error_number = 0;
  if (!ListDosNames(pc, host_dir, &entries, &error_number)) {
    // A directory that may be passed but not read: the name as given.
    struct stat st {};
    if (HasWildcard(component) || !StatAt(host_dir, std::string(component), &st)) return false;
    *host_name = std::string(component);
    return true;
  }
  const std::string upper = UpperAscii(component);
  for (const DosDirName& e : entries) {
    if (e.dos_name == upper) {
      *host_name = e.host_name;
      return true;
    }
  }
  if (HasWildcard(component)) return false;
  const DosDirName* folded = nullptr;
  for (const DosDirName& e : entries) {
    if (e.host_name == component) {
      *host_name = e.host_name;
      return true;
    }
    if (folded == nullptr && UpperAscii(e.host_name) == upper) folded = &e;
  }
  if (folded != nullptr) {
    *host_name = folded->host_name;
    return true;
  }
  // Last, the name as DOS reads it: parts that are too long cut to 8 and 3 characters, so that
  // LONGFILENAME.TEXT reaches LONGFILE.TEX.
  const std::string cut = DosFormOfGiven(component);
  if (cut == upper) return false;
  for (const DosDirName& e : entries) {
    if (e.dos_name == cut) {
      *host_name = e.host_name;
      return true;
    }
  }
  return false;
}

// Whether host_dir holds another entry that sorts before host_name and is the same name in
// another case: that entry would take the plain DOS name first. False when it cannot be read
// (the full listing then decides).
bool HasCaseTwinBefore(const std::string& host_dir, const std::string& host_name,
                       const std::string& upper, bool* readable) {
  *readable = false;
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) return false;
  bool twin = false;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name < host_name && std::strlen(e->d_name) == upper.size() &&
        UpperAscii(e->d_name) == upper) {
      twin = true;
      break;
    }
  }
  *readable = errno == 0;
  closedir(dir);
  return twin;
}

// At most this many names are tried by TwinsBeforeAreAbsent; past it, reading the directory
// costs less (a name of five lower-case letters has 31 twins that sort before it).
constexpr uint32_t kMaxTwinProbes = 31;

// True when host_dir certainly holds no entry that sorts before host_name and is the same name
// in another case: each such spelling is looked up (lstat) and none exists. A spelling sorts
// before host_name when, at the first letter where the two differ, it has the upper case; so
// for each lower-case letter there is one spelling per case choice of the letters after it.
// False when a spelling exists (also on a file system that ignores case, where it is host_name
// itself), when a lookup fails otherwise, or when there are too many to try: the listing decides.
bool TwinsBeforeAreAbsent(const std::string& host_dir, const std::string& host_name) {
  std::array<size_t, 12> letters{};
  size_t letter_count = 0;
  for (size_t i = 0; i < host_name.size(); ++i) {
    const char c = host_name[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      if (letter_count == letters.size()) return false;
      letters[letter_count++] = i;
    }
  }
  uint32_t probes = 0;
  for (size_t k = 0; k < letter_count; ++k) {
    if (host_name[letters[k]] >= 'a') probes += 1u << (letter_count - 1 - k);
  }
  if (probes > kMaxTwinProbes) return false;
  std::string path = host_dir == "/" ? "/" : host_dir + "/";
  const size_t name_at = path.size();
  path += host_name;
  for (size_t k = 0; k < letter_count; ++k) {
    if (host_name[letters[k]] < 'a') continue;
    const size_t later = letter_count - 1 - k;
    for (uint32_t cases = 0; cases < (1u << later); ++cases) {
      path.replace(name_at, host_name.size(), host_name);
      path[name_at + letters[k]] = static_cast<char>(host_name[letters[k]] - 'a' + 'A');
      for (size_t j = 0; j < later; ++j) {
        char& c = path[name_at + letters[k + 1 + j]];
        const bool upper = (cases >> j & 1u) != 0;
        if (upper && c >= 'a') c = static_cast<char>(c - 'a' + 'A');
        if (!upper && c < 'a') c = static_cast<char>(c - 'A' + 'a');
      }
      struct stat st {};
      if (lstat(path.c_str(), &st) == 0 || errno != ENOENT) return false;
    }
  }
  return true;
}

// The DOS name of one host entry, from the names already handed out or a fresh listing. A valid
// 8.3 name whose upper-case form nobody holds and no entry before it shares takes that form, as
// the listing would give it, without handing out aliases to the rest of the directory; whether
// such an entry exists is found by looking up its few possible spellings where that costs less
// than reading the directory.
std::string DosNameOf(Machine& pc, const std::string& host_dir, const std::string& host_name) {
  if (DirectoryNames* names = NamesOf(pc, host_dir)) {
    auto it = names->dos_of_host.find(host_name);
    if (it != names->dos_of_host.end()) return it->second;
    if (IsValid83(host_name)) {
      std::string upper = UpperAscii(host_name);
      bool readable = false;
      if (names->host_of_dos.count(upper) == 0 &&
          (TwinsBeforeAreAbsent(host_dir, host_name) ||
           (!HasCaseTwinBefore(host_dir, host_name, upper, &readable) && readable))) {
        names->dos_of_host[host_name] = upper;
        names->host_of_dos[upper] = host_name;
        return upper;
      }
    }
    std::vector<DosDirName> entries;
    int error_number = 0;
    if (ListDosNames(pc, host_dir, &entries, &error_number)) {
      it = names->dos_of_host.find(host_name);
      if (it != names->dos_of_host.end()) return it->second;
    }
  }
  return IsValid83(host_name) ? UpperAscii(host_name) : MakeAlias(host_name, 1);
}

// The host name of a picture with the extension GIF in place of its own .gif, or added to it.
std::string PictureNameWithGif(std::string_view host_path) {
  std::string_view name = host_path.substr(host_path.rfind('/') + 1);
  if (name.size() > 4 && name[name.size() - 4] == '.' &&
      UpperAscii(name.substr(name.size() - 3)) == "GIF") {
    name.remove_suffix(4);
  }
  std::string out(name);
  out += ".GIF";
  return out;
}

// D:'s part of a DOS path (after "D:"): the root, or one picture's name in it.
DosError ResolvePicturePath(Machine& pc, std::string_view text, ResolvedPath* out) {
  out->on_picture_drive = true;
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    const std::string_view part = text.substr(at, end - at);
    // The root has no directories: "." and ".." stay in it.
    if (!part.empty() && part != "." && part != "..") parts.push_back(part);
    at = end + 1;
  }
  const bool trailing_separator = !text.empty() && IsSeparator(text.back());
  if (parts.size() > 1 || (parts.size() == 1 && trailing_separator)) {
    return DosError::kPathNotFound;
  }
  if (parts.empty()) {
    out->names_directory = true;
    out->found = true;
    return DosError::kNone;
  }
  out->last = std::string(parts[0]);
  if (HasWildcard(parts[0])) return DosError::kNone;
  // By the DOS name, or the name cut to 8.3 as DOS reads it.
  const std::map<std::string, size_t>& names = pc.files.picture_by_name;
  auto it = names.find(UpperAscii(parts[0]));
  if (it == names.end()) it = names.find(DosFormOfGiven(parts[0]));
  if (it == names.end()) return DosError::kNone;
  const PictureFile& picture = pc.files.pictures[it->second];
  const size_t slash = picture.host_path.rfind('/');
  const std::string_view dir = std::string_view(picture.host_path).substr(0, slash);
  for (size_t start = 0; start < dir.size();) {
    size_t end = dir.find('/', start);
    if (end == std::string_view::npos) end = dir.size();
    if (end > start) out->host_dir.emplace_back(dir.substr(start, end - start));
    start = end + 1;
  }
  out->found = true;
  out->host_name = picture.host_path.substr(slash + 1);
  out->picture_name = picture.dos_name;
  return DosError::kNone;
}

}  // namespace

std::vector<PictureFile> NamePictureFiles(const std::vector<std::string>& host_paths) {
  std::vector<PictureFile> pictures(host_paths.size());
  std::set<std::string> taken;
  for (size_t i = 0; i < host_paths.size(); ++i) {
    pictures[i].host_path = host_paths[i];
    const std::string name = PictureNameWithGif(host_paths[i]);
    const std::string upper = UpperAscii(name);
    if (IsValid83(name) && taken.count(upper) == 0) {
      pictures[i].dos_name = upper;
      taken.insert(upper);
    }
  }
  // The aliases of a name depend only on its first six cleaned characters and its extension, as
  // its first alias does: each such family goes on from the number it last gave, so that many
  // long names alike cost one alias each, not one per number tried.
  std::map<std::string, uint32_t> last_number;
  for (PictureFile& picture : pictures) {
    if (!picture.dos_name.empty()) continue;
    const std::string name = PictureNameWithGif(picture.host_path);
    uint32_t& number = last_number[MakeAlias(name, 1)];
    for (;;) {
      std::string alias = MakeAlias(name, ++number);
      if (taken.count(alias) != 0) continue;
      picture.dos_name = alias;
      taken.insert(std::move(alias));
      break;
    }
  }
  for (PictureFile& picture : pictures) ToFcbPattern(picture.dos_name, &picture.fcb);
  return pictures;
}

bool IsDosNameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && kDosPunctuation.find(c) != std::string_view::npos;
}

bool IsValid83(std::string_view name) {
  const size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || ext.size() > 3) return false;
  if (dot != std::string_view::npos && ext.empty()) return false;
  for (char c : base) {
    if (!IsDosNameChar(c)) return false;
  }
  for (char c : ext) {
    if (!IsDosNameChar(c)) return false;
  }
  return true;
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

bool ToFcbPattern(std::string_view text, FcbName* out) {
  out->fill(' ');
  if (text == "." || text == "..") {
    std::copy(text.begin(), text.end(), out->begin());
    return true;
  }
  const size_t dot = text.find('.');
  const std::string_view base = text.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  if (base.empty() || ext.find('.') != std::string_view::npos) return false;
  return FillPart(base, out->data(), 8) && FillPart(ext, out->data() + 8, 3);
}

bool FcbMatches(const FcbName& pattern, const FcbName& name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  }
  return true;
}

std::string FcbToText(const FcbName& name) {
  if (name[0] == '.') return name[1] == '.' ? ".." : ".";
  std::string out;
  for (size_t i = 0; i < 8 && name[i] != ' '; ++i) out += name[i];
  if (name[8] != ' ') {
    out += '.';
    for (size_t i = 8; i < 11 && name[i] != ' '; ++i) out += name[i];
  }
  return out;
}

std::string MakeAlias(std::string_view host_name, uint32_t number) {
  std::string_view name = host_name;
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  const size_t dot = name.rfind('.');
  std::string base = AliasPart(name.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string() : AliasPart(name.substr(dot + 1));
  // Strings are built by appending, not from literals and temporaries with "=" and "+": g++ 12
  // at -O3 gives false -Wrestrict reports on those.
  if (base.empty()) base.push_back('_');
  if (ext.size() > 3) ext.resize(3);
  std::string tail(1, '~');
  tail += std::to_string(number);
  const size_t keep = tail.size() >= 8 ? 0 : std::min(base.size(), 8 - tail.size());
  std::string alias = base.substr(0, keep) + tail;
  if (!ext.empty()) alias += "." + ext;
  return alias;
}

bool ListDosNames(Machine& pc, const std::string& host_dir, std::vector<DosDirName>* out,
                  int* error_number) {
  out->clear();
  DIR* dir = opendir(host_dir.c_str());
  if (dir == nullptr) {
    *error_number = errno;
    return false;
  }
  struct stat st {};
  if (fstat(dirfd(dir), &st) != 0) {
    *error_number = errno;
    closedir(dir);
    return false;
  }
  std::vector<std::string> host_names;
  errno = 0;
  while (const dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    host_names.emplace_back(e->d_name);
  }
  const int read_errno = errno;
  closedir(dir);
  if (read_errno != 0) {
    *error_number = read_errno;
    return false;
  }
  DirectoryNames& names = pc.files.names[HostFileKey{st.st_dev, st.st_ino}];
  AssignNames(names, host_names);
  out->reserve(host_names.size());
  for (const std::string& host : host_names) out->push_back({host, names.dos_of_host[host]});
  std::sort(out->begin(), out->end(),
            [](const DosDirName& a, const DosDirName& b) { return a.dos_name < b.dos_name; });
  return true;
}

std::string HostPathOf(const std::vector<std::string>& components) {
  if (components.empty()) return "/";
  std::string out;
  for (const std::string& c : components) out += "/" + c;
  return out;
}

std::string TargetHostPath(const ResolvedPath& path) {
  std::string dir = HostPathOf(path.host_dir);
  if (path.last.empty()) return dir;
  const std::string& name = path.found ? path.host_name : path.last;
  return dir == "/" ? "/" + name : dir + "/" + name;
}

DosError ResolveDosPath(Machine& pc, const char* name, ResolvedPath* out) {
  *out = ResolvedPath{};
  std::string_view text(name);
  if (text.size() >= 2 && text[1] == ':') {
    const char drive = text[0];
    text.remove_prefix(2);
    if ((drive == kPictureDrive || drive == kPictureDrive + ('a' - 'A')) &&
        !pc.files.pictures.empty()) {
      return ResolvePicturePath(pc, text, out);
    }
    if (drive != 'C' && drive != 'c') return DosError::kInvalidDrive;
  }
  std::vector<std::string>& dir = out->host_dir;
  if (text.empty() || !IsSeparator(text.front())) {
    std::string cwd = pc.config.current_directory;
    if (cwd.empty() || cwd.front() != '/') {
      char buffer[4096];
      if (getcwd(buffer, sizeof buffer) == nullptr) return DosError::kPathNotFound;
      cwd = cwd.empty() ? std::string(buffer) : std::string(buffer) + "/" + cwd;
    }
    size_t at = 0;
    while (at < cwd.size()) {
      const size_t end = cwd.find('/', at);
      const std::string part =
          cwd.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (part == "..") {
        if (!dir.empty()) dir.pop_back();
      } else if (!part.empty() && part != ".") {
        dir.push_back(part);
      }
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  std::vector<std::string_view> parts;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = at;
    while (end < text.size() && !IsSeparator(text[end])) ++end;
    if (end > at) parts.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const bool trailing_separator = !text.empty() && IsSeparator(text.back());
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    const bool is_last = i + 1 == parts.size() && !trailing_separator;
    if (part == ".") continue;
    if (part == "..") {
      if (!dir.empty()) dir.pop_back();
      continue;
    }
    std::string host;
    const bool found = LookUp(pc, HostPathOf(dir), part, &host);
    if (is_last) {
      out->last = std::string(part);
      out->found = found;
      if (found) out->host_name = host;
      return DosError::kNone;
    }
    struct stat st {};
    if (!found || !StatAt(HostPathOf(dir), host, &st) || !S_ISDIR(st.st_mode)) {
      return DosError::kPathNotFound;
    }
    dir.push_back(host);
  }
  // The path ends at a directory: the directory itself is the target.
  out->names_directory = true;
  out->found = true;
  return DosError::kNone;
}

std::string CanonicalDosPath(Machine& pc, const ResolvedPath& path) {
  if (path.on_picture_drive) {
    std::string out(1, kPictureDrive);
    out += ":\\";
    out += path.found && !path.names_directory ? path.picture_name : DosFormOfGiven(path.last);
    return out;
  }
  std::string out = "C:";
  std::vector<std::string> walked;
  // Each part is appended after its separator, not as "\\" + name: g++ 12 at -O3 gives a false
  // -Wrestrict report on a literal added in front of a temporary string.
  for (const std::string& host : path.host_dir) {
    out += '\\';
    out += DosNameOf(pc, HostPathOf(walked), host);
    walked.push_back(host);
  }
  if (!path.last.empty()) {
    out += '\\';
    out += path.found ? DosNameOf(pc, HostPathOf(walked), path.host_name)
                      : DosFormOfGiven(path.last);
  }
  if (out == "C:") out = "C:\\";
  return out;
}

}  // namespace platform
