#include "platform/terminal/termpaint_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace pc {
namespace {

constexpr const char* LibraryName = "libtermpaint.so.0a";

template <typename Function>
bool Find(void* handle, Function& function, const char* name) {
  function = reinterpret_cast<Function>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

const TermpaintLibrary* OpenTermpaint() {
  static TermpaintLibrary library;
  static bool tried = false, opened = false;
  if (tried) return opened ? &library : nullptr;
  tried = true;
  void* const handle = dlopen(LibraryName, RTLD_NOW | RTLD_LOCAL);
  opened = handle != nullptr && Find(handle, library.input_new, "termpaint_input_new") &&
           Find(handle, library.input_free, "termpaint_input_free") &&
           Find(handle, library.set_event_cb, "termpaint_input_set_event_cb") &&
           Find(handle, library.set_raw_filter_cb, "termpaint_input_set_raw_filter_cb") &&
           Find(handle, library.handle_paste, "termpaint_input_handle_paste") &&
           Find(handle, library.add_data, "termpaint_input_add_data") &&
           Find(handle, library.peek_buffer_length, "termpaint_input_peek_buffer_length");
  if (!opened) {
    const char* const reason = dlerror();
    throw std::runtime_error(std::string("cannot read the keyboard: ") +
                             (reason != nullptr ? reason : LibraryName));
  }
  return &library;
}

}  // namespace pc
