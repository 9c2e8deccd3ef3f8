// A mail address as the door takes one from its settings: the plain
// "local@domain" form, nothing that could end a header or start an option.
#pragma once

#include <string_view>

namespace door {

bool IsMailAddress(std::string_view address);

}  // namespace door
