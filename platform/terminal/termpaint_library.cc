#include "platform/terminal/termpaint_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "platform/shared_library.h"

namespace pc {
namespace {

constexpr const char* LibraryName = "libtermpaint.so.0a";

}  // namespace

const TermpaintLibrary* OpenTermpaint() {
  static TermpaintLibrary library;
  static bool tried = false, opened = false;
  if (tried) return opened ? &library : nullptr;
  tried = true;
  void* const handle = OpenSharedLibrary(LibraryName);
  opened =
      handle != nullptr && FindFunction(handle, library.input_new, "termpaint_input_new") &&
      FindFunction(handle, library.input_free, "termpaint_input_free") &&
      FindFunction(handle, library.set_event_cb, "termpaint_input_set_event_cb") &&
      FindFunction(handle, library.set_raw_filter_cb, "termpaint_input_set_raw_filter_cb") &&
      FindFunction(handle, library.handle_paste, "termpaint_input_handle_paste") &&
      FindFunction(handle, library.expect_apc_sequences, "termpaint_input_expect_apc_sequences") &&
      FindFunction(handle, library.add_data, "termpaint_input_add_data") &&
      FindFunction(handle, library.peek_buffer_length, "termpaint_input_peek_buffer_length");
  if (!opened) {
    const char* const reason = dlerror();
    throw std::runtime_error(std::string("cannot read the keyboard: ") +
                             (reason != nullptr ? reason : LibraryName));
  }
  return &library;
}

}  // namespace pc
