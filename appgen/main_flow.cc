#include <array>
#include <cstdint>
#include <string_view>

#include "appgen/console.h"
#include "appgen/field_editor.h"
#include "appgen/run_time.h"
#include "appgen/stored_screens.h"
#include "appgen/texts.h"
#include "appgen/tormex.h"

namespace appgen {
namespace {

constexpr std::uint8_t Enter = 13;
constexpr std::uint8_t Esc = 27;
constexpr std::uint8_t FieldColour = 8;  // dark grey, as the form's labels
constexpr char FieldFill = '.';

// One field of the form and the line of the file that carries its answer.
struct Field {
  std::uint8_t capacity;
  std::uint8_t column;
  std::uint8_t row;
  std::string_view file_label;
};

constexpr std::array<Field, 8> Fields{{
    {10, 15, 4, "Handle: "},
    {10, 18, 5, "Real Name: "},
    {10, 21, 6, "Phone Number: "},
    {10, 7, 10, "People You Know #1: "},
    {10, 7, 11, "People You Know #2: "},
    {2, 32, 14, "Years you've been taken advantage of: "},
    {3, 18, 17, "Inches your ass can be spread: "},
    {6, 31, 19, "Best time to reach you: "},
}};

// Where each checked file step stands in the program, as the run-time
// error message shows it: the creation, the nine lines, the close.
constexpr std::uint16_t FileStepsSegment = 0x0009;
constexpr Location CreateStep{FileStepsSegment, 0x0010};
constexpr Location HeaderStep{FileStepsSegment, 0x0020};
constexpr Location AnswerStep(std::size_t field) {
  return {FileStepsSegment, static_cast<std::uint16_t>(0x0030 + 0x10 * field)};
}
constexpr Location CloseStep{FileStepsSegment, 0x00B0};

// The program-wide variables; they start empty at every run.
struct Program {
  std::uint8_t LastKey = 0;
  OutFile application_file;
  Text HandleAnswer, RealNameAnswer, PhoneAnswer, Known1Answer, Known2Answer, YearsAnswer,
      InchesAnswer, BestTimeAnswer;

  std::array<Text*, 8> Answers() {
    return {&HandleAnswer, &RealNameAnswer, &PhoneAnswer,  &Known1Answer,
            &Known2Answer, &YearsAnswer,    &InchesAnswer, &BestTimeAnswer};
  }
};

Program program;

// The header line alone on a screen wiped in the highlight's colours, and the end.
[[noreturn]] void LeaveWithEsc() {
  WipeScreen();
  ShowText(HeaderLine);
  EndScreenLine();
  StopProgram(0);
}

// Every key but Enter beeps; Esc ends the program only as the key right after a beep.
void WaitForEnter() {
  program.LastKey = ReadKeyCode();
  while (program.LastKey != Enter) {
    Beep();
    program.LastKey = ReadKeyCode();
    if (program.LastKey == Esc) LeaveWithEsc();
  }
}

void FillInForm() {
  const std::array<Text*, 8> answers = program.Answers();
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    const Field& field = Fields[i];
    *answers[i] = CutTo(
        EditField("", *answers[i], field.capacity, field.column, field.row, FieldColour, FieldFill),
        field.capacity);
  }
}

void WriteApplicationFile() {
  OutFile& file = program.application_file;
  OutFileCreate(file, ApplicationFileName);
  CheckIo(CreateStep);
  OutFileWrite(file, HeaderLine);
  OutFileEndLine(file);
  CheckIo(HeaderStep);
  const std::array<Text*, 8> answers = program.Answers();
  for (std::size_t i = 0; i < Fields.size(); ++i) {
    OutFileWrite(file, Fields[i].file_label);
    OutFileWrite(file, *answers[i]);
    OutFileEndLine(file);
    CheckIo(AnswerStep(i));
  }
  OutFileClose(file);
  CheckIo(CloseStep);
}

}  // namespace

void RunTormex() {
  program = Program{};
  StartConsole();
  StartRunTime();
  ShowLogo();
  ShowOptions();
  GotoCell(45, 14);
  SetPaper(7);
  SetInk(15);
  ShowText(OptionHighlight);
  WaitForEnter();
  ShowForm();
  FillInForm();
  WriteApplicationFile();
  ShowThanks();
  StopProgram(0);
}

}  // namespace appgen
