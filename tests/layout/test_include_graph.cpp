// The include graph follows the rooms, from the top: platform/host/ (the process) over viewer/
// (the show's steps) over viewer/gif/ (the walker and the LZW decoder) over graphics/ over
// runtime/console/ over runtime/files/ over platform/pc/ (the emulated PC's services) over
// platform/display/ (the devices the PC sits on). Each source file of those folders may include
// project headers of its own room or a lower one only, so no file of runtime/files/ reaches a
// header of runtime/console/, directly or through another header (runtime/runtime.h, the whole
// data area, belongs to the console's room), and no display includes a header of the PC. Above
// platform/ the PC is reached through its service headers (platform/pc/) alone, and only the
// standard headers of fixed-size data are used.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kRoot = TORV_SOURCE_DIR;

enum Room : int {
  kNoRoom = -1,  // tests, benchmarks, tools
  kDisplay,
  kPc,
  kFiles,
  kConsole,
  kGraphics,
  kGif,
  kShow,
  kHost,
};

bool StartsWith(const std::string& path, const char* prefix) { return path.rfind(prefix, 0) == 0; }

// The room of a project file.
Room RoomOf(const std::string& path) {
  if (StartsWith(path, "platform/display/")) return kDisplay;
  if (StartsWith(path, "platform/pc/")) return kPc;
  if (StartsWith(path, "platform/host/")) return kHost;
  if (StartsWith(path, "runtime/files/")) return kFiles;
  if (StartsWith(path, "runtime/console/")) return kConsole;
  if (path == "runtime/runtime.h" || path == "runtime/runtime.cpp") return kConsole;
  if (StartsWith(path, "runtime/")) return kFiles;  // types, the statement convention, helpers
  if (StartsWith(path, "graphics/")) return kGraphics;
  if (StartsWith(path, "viewer/gif/")) return kGif;
  // The viewer's data area (its options and shared variables, the decoder's state among them) is
  // read by the GIF stages as well as by the show's steps.
  if (path == "viewer/viewer.h" || path == "viewer/data_areas.h") return kGif;
  if (StartsWith(path, "viewer/")) return kShow;
  return kNoRoom;
}

const char* RoomName(Room room) {
  switch (room) {
    case kDisplay: return "platform/display/";
    case kPc: return "platform/pc/";
    case kFiles: return "runtime/files/";
    case kConsole: return "runtime/console/";
    case kGraphics: return "graphics/";
    case kGif: return "viewer/gif/";
    case kShow: return "viewer/";
    case kHost: return "platform/host/";
    case kNoRoom: break;
  }
  return "no room";
}

bool InPlatform(Room room) { return room == kDisplay || room == kPc || room == kHost; }

// The standard headers of fixed-size data that the rooms above platform/ may use. string_view
// serves the fonts' drawings, which are read at compile time only: no allocation, no host call.
const std::set<std::string> kFreestandingHeaders = {
    "algorithm", "array", "cstddef", "cstdint", "cstring", "limits", "string_view", "type_traits",
    "utility"};

struct Includes {
  std::vector<std::string> project;  // "runtime/types.h"
  std::vector<std::string> system;   // "cstdint"
};

Includes IncludesOf(const fs::path& file) {
  Includes out;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t at = line.find("#include");
    if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
    const size_t open = line.find_first_of("\"<", at);
    if (open == std::string::npos) continue;
    const size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    if (close == std::string::npos) continue;
    const std::string name = line.substr(open + 1, close - open - 1);
    (line[open] == '"' ? out.project : out.system).push_back(name);
  }
  return out;
}

// Every source file of the layers, by its path from the repository's root.
std::map<std::string, Includes> LayerFiles() {
  std::map<std::string, Includes> files;
  for (const char* folder : {"platform", "runtime", "graphics", "viewer"}) {
    for (const auto& entry : fs::recursive_directory_iterator(kRoot / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      files[fs::relative(entry.path(), kRoot).generic_string()] = IncludesOf(entry.path());
    }
  }
  return files;
}

TEST(IncludeGraph, EachRoomIncludesOnlyItselfAndTheRoomsBelow) {
  const std::map<std::string, Includes> files = LayerFiles();
  ASSERT_GT(files.size(), 20u) << "no sources found below " << kRoot;
  for (const auto& [path, includes] : files) {
    const Room room = RoomOf(path);
    for (const std::string& header : includes.project) {
      const Room included = RoomOf(header);
      EXPECT_TRUE(included != kNoRoom && included <= room)
          << path << " (" << RoomName(room) << ") includes " << header << ", of "
          << RoomName(included);
      // Above platform/, the PC's service headers are the only way down to it.
      if (!InPlatform(room)) {
        EXPECT_TRUE(!InPlatform(included) || included == kPc)
            << path << " (" << RoomName(room) << ") includes " << header << ", of "
            << RoomName(included) << "; above platform/ only platform/pc/ may be included";
      }
    }
  }
}

TEST(IncludeGraph, NoFileServiceReachesTheConsole) {
  const std::map<std::string, Includes> files = LayerFiles();
  for (const auto& [path, includes] : files) {
    if (path.rfind("runtime/files/", 0) != 0) continue;
    // Every header the file reaches, through any number of project headers.
    std::set<std::string> reached;
    std::vector<std::string> todo = includes.project;
    while (!todo.empty()) {
      const std::string header = todo.back();
      todo.pop_back();
      if (!reached.insert(header).second) continue;
      const auto it = files.find(header);
      if (it != files.end()) todo.insert(todo.end(), it->second.project.begin(),
                                         it->second.project.end());
    }
    for (const std::string& header : reached) {
      EXPECT_TRUE(header.rfind("runtime/console/", 0) != 0 && header != "runtime/runtime.h")
          << path << " reaches " << header;
    }
  }
}

TEST(IncludeGraph, AbovePlatformOnlyHeadersOfFixedSizeData) {
  for (const auto& [path, includes] : LayerFiles()) {
    if (InPlatform(RoomOf(path))) continue;
    for (const std::string& header : includes.system) {
      EXPECT_TRUE(kFreestandingHeaders.count(header) != 0)
          << path << " includes <" << header << ">, a header of the host";
    }
  }
}

}  // namespace
