// Bytes as the lines of a C++ initializer list, 16 bytes a line ("0x1A, ..."),
// for the screens the build turns into the programs' constant data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace art {

std::string ByteList(std::span<const std::uint8_t> bytes, std::string_view indent);

}  // namespace art
