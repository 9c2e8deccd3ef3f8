// zolty's three logo screens as constant crunched records, each drawn in
// light grey on black over rows 1-14: the word in big letters, the credit
// row and its drips.
#pragma once

#include "screens/crunched_image.h"
#include "screens/display.h"

namespace screens {

// "zolty", behind the main menu.
const CrunchedImage& MenuArt();
// "ascii", behind every question of the request.
const CrunchedImage& RequestArt();
// "trivia", behind the trivia.
const CrunchedImage& TriviaArt();

}  // namespace screens
