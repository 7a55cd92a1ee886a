// The include graph follows the layers: viewer/ over graphics/ over runtime/console/ over
// runtime/files/ over platform/. Each source file of those folders may include project headers of
// its own layer or a lower one only, so no file of runtime/files/ reaches a header of
// runtime/console/, directly or through another header (runtime/runtime.h, the whole data area,
// belongs to the console's layer). Above platform/ only the standard headers of fixed-size data
// are used; the host is reached through platform/ alone.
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

// The layer of a project file, from 0 (platform/) to 4 (viewer/); -1 for files of no layer
// (tests, benchmarks).
int LayerOf(const std::string& path) {
  if (path.rfind("platform/", 0) == 0) return 0;
  if (path.rfind("runtime/files/", 0) == 0) return 1;
  if (path.rfind("runtime/console/", 0) == 0) return 2;
  if (path == "runtime/runtime.h" || path == "runtime/runtime.cpp") return 2;
  if (path.rfind("runtime/", 0) == 0) return 1;  // types, the statement convention, helpers
  if (path.rfind("graphics/", 0) == 0) return 3;
  if (path.rfind("viewer/", 0) == 0) return 4;
  return -1;
}

const char* const kLayerNames[] = {"platform/", "runtime/files/", "runtime/console/",
                                   "graphics/", "viewer/"};

// The standard headers of fixed-size data that the layers above platform/ may use. string_view
// serves the fonts' drawings, which are read at compile time only: no allocation, no host call.
const std::set<std::string> kFreestandingHeaders = {
    "algorithm", "array", "cstddef", "cstdint", "cstring", "limits", "string_view", "type_traits",
    "utility"};

// The host glue: the one file that builds the program's data areas over the machine, so it sees
// every layer; it is linked into the executable only.
const std::set<std::string> kHostGlue = {"platform/program_main.cpp"};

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

TEST(IncludeGraph, EachLayerIncludesOnlyItselfAndTheLayersBelow) {
  const std::map<std::string, Includes> files = LayerFiles();
  ASSERT_GT(files.size(), 20u) << "no sources found below " << kRoot;
  for (const auto& [path, includes] : files) {
    const int layer = LayerOf(path);
    if (kHostGlue.count(path) != 0) continue;
    for (const std::string& header : includes.project) {
      const int included = LayerOf(header);
      EXPECT_TRUE(included >= 0 && included <= layer)
          << path << " (" << kLayerNames[layer] << ") includes " << header << ", of "
          << (included >= 0 ? kLayerNames[included] : "no layer");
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
    if (LayerOf(path) == 0 || kHostGlue.count(path) != 0) continue;
    for (const std::string& header : includes.system) {
      EXPECT_TRUE(kFreestandingHeaders.count(header) != 0)
          << path << " includes <" << header << ">, a header of the host";
    }
  }
}

}  // namespace
