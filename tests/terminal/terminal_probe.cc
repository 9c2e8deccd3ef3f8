// A program for the terminal tests: runs on the real terminal back end, does
// what its scenario says, and writes what the PC's screen held (and the keys
// it got) to a file, for the test to compare with what the terminal shows.
//   terminal_probe <scenario> <report file>
// Scenarios: draw, echo, status, mono, bells, bell_burst, wait, slow_start,
// crash, abort, exit, throw. Esc ends the first eight; the last four die after the
// first key. slow_start waits for the file "<report file>.go", polls for keys
// once, makes "<report file>.pumped", and waits for "<report file>.draw"
// before it draws its first frame; then it shows keys as echo does.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "platform/host.h"
#include "platform/terminal/run.h"

namespace {

std::string report_path;
std::string keys_seen;

// The report: the 80x25 cells, the cursor, then the keys as text.
void WriteReport(const char* note) {
  pc::Machine& machine = pc::Current();
  const pc::Display& display = machine.display();
  std::FILE* file = std::fopen(report_path.c_str(), "wb");
  if (file == nullptr) return;
  std::fwrite(display.Current().Data(), 1, pc::ShownBytes, file);
  const pc::HardwareCursor& cursor = display.Cursor();
  std::fprintf(file, "%d %d %d %d %d\n%s\n%s\n", display.Mode(), cursor.row, cursor.column,
               cursor.visible ? 1 : 0, static_cast<int>(cursor.shape), note, keys_seen.c_str());
  std::fclose(file);
}

void Fill(std::uint8_t attribute) {
  for (int offset = 0; offset < pc::ScreenColumns * pc::ScreenRows; ++offset) {
    pc::Current().display().Current().StoreCell(static_cast<std::size_t>(offset) * 2, ' ',
                                                attribute);
  }
}

void DrawEverything() {
  for (int row = 0; row < pc::ScreenRows; ++row) {
    for (int column = 0; column < pc::ScreenColumns; ++column) {
      const int index = row * pc::ScreenColumns + column;
      pc::Current().display().Current().StoreCell(pc::CellOffset(row, column),
                                                  static_cast<std::uint8_t>(index),
                                                  static_cast<std::uint8_t>(index * 7 / 5));
    }
  }
}

// The test's signals: files beside the report.
void WaitForFile(const std::string& path) {
  for (int look = 0; look < 2000; ++look) {
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
      std::fclose(file);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Touch(const std::string& path) {
  if (std::FILE* file = std::fopen(path.c_str(), "wb")) std::fclose(file);
}

// Where each key shows: echo prints each on its own line; status writes a
// digit's code on row 1 and any other key's on row 25, the cursor hidden.
enum class Show { Nothing, Echo, Status };

// Waits for keys until Esc, noting each one and showing it.
void TakeKeysUntilEsc(Show show) {
  pc::Machine& machine = pc::Current();
  for (;;) {
    machine.Pump();  // a poll that finds nothing must not block
    if (machine.keyboard().Empty()) machine.Wait();
    while (const auto key = machine.keyboard().Take()) {
      char text[16];
      std::snprintf(text, sizeof text, "%02X/%02X", key->character, key->scan);
      if (!keys_seen.empty()) keys_seen += ' ';
      keys_seen += text;
      if (key->character == 27) return;
      if (show == Show::Echo) {
        machine.dos().WriteText(text);
        machine.dos().WriteText("\r\n");
      }
      if (show == Show::Status) {
        const int row = key->character >= '0' && key->character <= '9' ? 0 : pc::ScreenRows - 1;
        for (int column = 0; text[column] != 0; ++column) {
          machine.display().Current().StoreCell(pc::CellOffset(row, column),
                                                static_cast<std::uint8_t>(text[column]), 0x07);
        }
      }
    }
  }
}

void Run(std::string_view scenario) {
  pc::Machine& machine = pc::Current();
  pc::Display& display = machine.display();
  machine.SetShutdownHandler([] { WriteReport("shutdown"); });
  machine.keyboard().SetBreakHandler([] {
    WriteReport("break");
    pc::Current().dos().Exit(5);
  });
  if (scenario == "slow_start") {  // busy before its first frame, with input waiting
    WaitForFile(report_path + ".go");
    machine.Pump();
    Touch(report_path + ".pumped");
    WaitForFile(report_path + ".draw");
  }
  const bool dies =
      scenario == "crash" || scenario == "abort" || scenario == "exit" || scenario == "throw";
  if (scenario == "draw" || scenario == "wait" || dies) {
    DrawEverything();
    display.Cursor() = {12, 40, true, pc::CursorShape::HalfBlock};
  } else if (scenario == "mono") {
    display.SetMode(pc::ModeMonochrome);
    Fill(0x07);
    const std::string_view samples[] = {"normal", "bright", "reverse", "underline"};
    const std::uint8_t attributes[] = {0x07, 0x0F, 0x70, 0x01};
    for (int i = 0; i < 4; ++i) {
      for (std::size_t c = 0; c < samples[i].size(); ++c) {
        display.Current().StoreCell(pc::CellOffset(i, static_cast<int>(c)),
                                    static_cast<std::uint8_t>(samples[i][c]), attributes[i]);
      }
    }
    display.Cursor() = {5, 0, true, pc::CursorShape::Underline};
  } else {
    Fill(0x07);
    display.Cursor() = {0, 0, true, pc::CursorShape::Underline};
  }
  if (scenario == "bells") {
    machine.speaker().Bell();
    machine.speaker().Bell();
    machine.speaker().Bell();
  }
  if (scenario == "bell_burst") {  // a hundred wrong keys' worth of bells at once
    for (int i = 0; i < 100; ++i) machine.speaker().Bell();
  }
  if (dies) {
    machine.Wait();
    while (machine.keyboard().Empty()) machine.Wait();
    WriteReport(scenario.data());
    if (scenario == "crash") std::raise(SIGSEGV);
    if (scenario == "abort") std::abort();
    if (scenario == "throw") throw std::runtime_error("the probe's disk controller is on fire");
    std::exit(3);  // an exit from deep inside, past the machine's end
  }
  if (scenario == "status") display.Cursor().visible = false;
  TakeKeysUntilEsc(scenario == "echo" || scenario == "slow_start" ? Show::Echo
                   : scenario == "status"                         ? Show::Status
                                                                  : Show::Nothing);
  WriteReport("end");
  machine.dos().Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string scenario = argc > 1 ? argv[1] : "draw";
  report_path = argc > 2 ? argv[2] : "/dev/null";
  return pc::RunInTerminal([&scenario] { Run(scenario); });
}
