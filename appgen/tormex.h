// tormex, the application generator: the whole run of the program.
#pragma once

namespace appgen {

// Runs tormex from its title screen to its end; it ends through the
// machine's exit and never returns normally.
void RunTormex();

}  // namespace appgen
