// termpaint's input parser, opened with dlopen once the first frame is out:
// the start-up does not wait for the library to be mapped and linked.
#pragma once

#include <termpaint_input.h>

namespace pc {

// The parser's functions that the key decoder calls, looked up by name.
struct TermpaintLibrary {
  decltype(&termpaint_input_new) input_new = nullptr;
  decltype(&termpaint_input_free) input_free = nullptr;
  decltype(&termpaint_input_set_event_cb) set_event_cb = nullptr;
  decltype(&termpaint_input_set_raw_filter_cb) set_raw_filter_cb = nullptr;
  decltype(&termpaint_input_handle_paste) handle_paste = nullptr;
  decltype(&termpaint_input_add_data) add_data = nullptr;
  decltype(&termpaint_input_peek_buffer_length) peek_buffer_length = nullptr;
};

// Has the library opened, if not yet, in a link namespace of its own with its
// own C library, so that its strlen and memcmp reach that C library and not a
// sanitizer's interceptors: a fuzzer's way, as the parser is not instrumented
// and scans its key table with them for every token it cannot find.
void OpenTermpaintApart();

// The library, opened on the first call; throws std::runtime_error, saying
// what is missing, when it cannot be opened (once: later calls give null).
const TermpaintLibrary* OpenTermpaint();

}  // namespace pc
