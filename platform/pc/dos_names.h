// DOS names over host names (internal to platform/): 8.3 names, short aliases, wildcard patterns
// and the resolution of a DOS path to a host path.
//
// Drive C: is the host's root. A host name that is a valid 8.3 name is shown in upper case; any
// other (long, several dots, blanks, characters DOS forbids, or the second of two names that differ
// only in case) gets an alias such as LONGNA~1.GIF. An alias, once handed out, belongs to its host
// name in that directory for the rest of the run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/dos_errors.h"

namespace platform {

struct Machine;

// A name in the 11-byte form of DOS's directory entries: 8 name bytes and 3 extension bytes, upper
// case, blank-padded; in a pattern "?" stands for any byte (a blank included).
using FcbName = std::array<char, 11>;

// True for the characters DOS allows in a file name (letters of either case).
bool IsDosNameChar(char c);
// True when name is a valid 8.3 name: 1-8 allowed characters, optionally a dot and 1-3 more.
bool IsValid83(std::string_view name);
std::string UpperAscii(std::string_view text);
// A pattern or name in 11-byte form: "*" fills the rest of its part with "?", a part that is too
// long is cut as DOS cuts it, "." and ".." stand for themselves. False when the text cannot match
// any DOS name (a second dot, a forbidden character, an empty name part).
bool ToFcbPattern(std::string_view text, FcbName* out);
bool FcbMatches(const FcbName& pattern, const FcbName& name);
// "NAME.EXT" of an 11-byte name ("." and ".." as they are).
std::string FcbToText(const FcbName& name);
// The alias of a host name with the given number: LONGNA~1.GIF, LONGN~12.GIF.
std::string MakeAlias(std::string_view host_name, uint32_t number);

// One directory entry: its host name and the DOS name it shows.
struct DosDirName {
  std::string host_name;
  std::string dos_name;
};

// Every entry of a host directory (without "." and ".."), sorted by DOS name. False when the
// directory cannot be read; *error_number is then the host's errno.
bool ListDosNames(Machine& pc, const std::string& host_dir, std::vector<DosDirName>* out,
                  int* error_number);

// Drive D: holds the pictures the host names (MachineConfig::picture_files): read only, a root
// without directories, listed in the host's order. Each shows an 8.3 name with the extension GIF:
// its host name in upper case when that name, its extension .gif in any case or GIF added to a
// name without one, is a valid 8.3 name not taken yet; otherwise an alias of it with GIF for
// extension and the lowest free number (My Holiday.gif is MYHOLI~1.GIF). A file named twice shows
// twice. The names are given out once, at power-on, plain names before aliases.
inline constexpr char kPictureDrive = 'D';

struct PictureFile {
  std::string host_path;  // as the host gave it (absolute)
  std::string dos_name;   // HOLIDAY.GIF
  FcbName fcb{};
};

std::vector<PictureFile> NamePictureFiles(const std::vector<std::string>& host_paths);

// A DOS path resolved to the host.
struct ResolvedPath {
  std::vector<std::string> host_dir;  // host components of the directory holding the target
  std::string last;                   // the last component as given ("" when the path ends at
                                      // a directory: "C:\", "PICS\", "..")
  bool found = false;                 // the target exists
  std::string host_name;              // its host name when found
  bool names_directory = false;       // the path ends with "\", ".", ".." or is a drive alone
  bool on_picture_drive = false;      // D:, the pictures the host names (read only)
  std::string picture_name;           // the DOS name of the picture found on D:
};

// Resolves name: kInvalidDrive for a drive other than C: (and D: when the host names pictures),
// kPathNotFound when a directory on the way does not exist. A last component that does not exist
// is not an error here (found false).
DosError ResolveDosPath(Machine& pc, const char* name, ResolvedPath* out);
// "/a/b" of host components.
std::string HostPathOf(const std::vector<std::string>& components);
// The host path of the target (the directory itself when last is empty).
std::string TargetHostPath(const ResolvedPath& path);
// "C:\A\B\NAME.EXT": each host component by its DOS name; a target that does not exist by the
// DOS form of its given name.
std::string CanonicalDosPath(Machine& pc, const ResolvedPath& path);

}  // namespace platform
