// A picture in the crunched format: a header of three 16-bit little-endian
// numbers (width, depth, length) stored directly before its data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace screens {

constexpr std::size_t HeaderBytes = 6;

// One stored record: the six header bytes, then the data, in one span.
struct CrunchedImage {
  std::span<const std::uint8_t> record;
};

// The bytes after the header: the address of the first data byte and as many
// bytes as the record holds behind it.
std::span<const std::uint8_t> ImageData(const CrunchedImage& image);
// Columns of the picture (read by the plain block copies only).
std::uint16_t ImageWidth(const CrunchedImage& image);
// Rows of the picture (read by the plain block copies only).
std::uint16_t ImageDepth(const CrunchedImage& image);
// Bytes in the data; 0 means nothing is drawn.
std::uint16_t ImageLength(const CrunchedImage& image);

}  // namespace screens
