// The request machine: the menu and the two procedures behind its options.
#pragma once

namespace requester {

// The main flow: the logo and three animated options; never returns.
[[noreturn]] void MainMenu();
// Ten questions, "zolty.req", the closing lines; ends the program.
[[noreturn]] void AsciiRequest();
// Three joke questions and their replies; ends the program.
[[noreturn]] void Trivia();

// The whole program: the console starts and the menu runs.
void RunZolty();

}  // namespace requester
