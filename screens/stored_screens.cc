#include "screens/stored_screens.h"

#include <cstdint>

namespace screens {
namespace {

// The records as the crunch encoder made them from screens/art at build time.
constexpr std::uint8_t MenuArtRecord[] = {
#include "screens/menu_art.inc"
};
constexpr std::uint8_t RequestArtRecord[] = {
#include "screens/request_art.inc"
};
constexpr std::uint8_t TriviaArtRecord[] = {
#include "screens/trivia_art.inc"
};

constexpr CrunchedImage MenuArtImage{MenuArtRecord};
constexpr CrunchedImage RequestArtImage{RequestArtRecord};
constexpr CrunchedImage TriviaArtImage{TriviaArtRecord};

}  // namespace

const CrunchedImage& MenuArt() {
  return MenuArtImage;
}
const CrunchedImage& RequestArt() {
  return RequestArtImage;
}
const CrunchedImage& TriviaArt() {
  return TriviaArtImage;
}

}  // namespace screens
