// The function-key label line on row 25: the numbers 1 to 10, 8 columns a key.
#pragma once

namespace console {

// Draws the line on row 25 (the keys have no label texts, only numbers).
void DrawKeyLabels();
// Ctrl-T in the line input: shows the line, or takes it off and blanks row 25.
void ToggleKeyLabels();
// Takes the line off at the program's end, blanking row 25.
void HideKeyLabels();

}  // namespace console
