// A library of the host's, opened by name only when first needed (so that a
// start or a silent run never maps it), its functions looked up by name.
#pragma once

#include <dlfcn.h>

namespace pc {

// The library, or null when the host does not have it.
inline void* OpenSharedLibrary(const char* name) {
  return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

// Points function at the library's function of that name; false without it.
template <typename Function>
bool FindFunction(void* library, Function& function, const char* name) {
  function = reinterpret_cast<Function>(dlsym(library, name));
  return function != nullptr;
}

}  // namespace pc
