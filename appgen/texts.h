// tormex's own texts: the header line of the screen and the file, the file's
// name, and the labels of the application file.
#pragma once

#include <string_view>

namespace appgen {

constexpr std::string_view HeaderLine = "tOrmEx appgen - tOrmeX kiSSing aSs iN dA 96!";
constexpr std::string_view ApplicationFileName = "tormex.app";
// Written over the option digit 5 in white on light grey.
constexpr std::string_view OptionHighlight = " 5 ";

}  // namespace appgen
