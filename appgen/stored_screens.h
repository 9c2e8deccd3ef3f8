// tormex's four stored screens: cells in screen order (character byte, then
// attribute byte, 160 bytes a row) from row 1 down, copied as they are into
// the colour video buffer. Their sources are the files in appgen/art/.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace appgen {

constexpr std::size_t LogoArtBytes = 3520;     // rows 1-22
constexpr std::size_t OptionsArtBytes = 3840;  // rows 1-24
constexpr std::size_t FormArtBytes = 3680;     // rows 1-23
constexpr std::size_t ThanksArtBytes = 960;    // rows 1-6

extern const std::array<std::uint8_t, LogoArtBytes> LogoArt;
extern const std::array<std::uint8_t, OptionsArtBytes> OptionsArt;
extern const std::array<std::uint8_t, FormArtBytes> FormArt;
extern const std::array<std::uint8_t, ThanksArtBytes> ThanksArt;

// The title picture, then a key whose code is dropped.
void ShowLogo();
// The options list.
void ShowOptions();
// The application form with its labels and empty fields.
void ShowForm();
// The thank-you lines, then a key whose code is dropped.
void ShowThanks();

}  // namespace appgen
