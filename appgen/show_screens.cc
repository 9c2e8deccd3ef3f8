#include "appgen/console.h"
#include "appgen/stored_screens.h"

namespace appgen {

void ShowLogo() {
  WipeScreen();
  CopyToVideo(LogoArt, LogoArtBytes);
  ReadKeyCode();
}

void ShowOptions() {
  WipeScreen();
  CopyToVideo(OptionsArt, OptionsArtBytes);
}

void ShowForm() {
  WipeScreen();
  CopyToVideo(FormArt, FormArtBytes);
}

void ShowThanks() {
  WipeScreen();
  CopyToVideo(ThanksArt, ThanksArtBytes);
  ReadKeyCode();
}

}  // namespace appgen
