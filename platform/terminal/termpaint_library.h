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
  decltype(&termpaint_input_expect_apc_sequences) expect_apc_sequences = nullptr;
  decltype(&termpaint_input_add_data) add_data = nullptr;
  decltype(&termpaint_input_peek_buffer_length) peek_buffer_length = nullptr;
};

// The library, opened on the first call; throws std::runtime_error, saying
// what is missing, when it cannot be opened (once: later calls give null).
const TermpaintLibrary* OpenTermpaint();

}  // namespace pc
