// Libraries loaded when they are first needed (dlopen), so that a run that never needs one does
// not pay for loading it: SDL2 for the window, libpng for snapshots. A library stays loaded
// until the process ends.
#pragma once

#include <dlfcn.h>

#include <string>

namespace platform {

// Opens the library file (a name such as "libpng16.so.16"); null with *error set to the loader's
// reason when it cannot be loaded.
inline void* OpenSharedLibrary(const char* file, std::string* error) {
  void* library = dlopen(file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : std::string(file) + " cannot be loaded";
  }
  return library;
}

// Sets *function to the library's function name; false with *error set when it has none.
template <typename Function>
bool TakeFunction(void* library, const char* file, const char* name, Function* function,
                  std::string* error) {
  void* address = dlsym(library, name);
  if (address == nullptr) {
    *error = std::string(file) + " has no " + name;
    return false;
  }
  *function = reinterpret_cast<Function>(address);
  return true;
}

}  // namespace platform
