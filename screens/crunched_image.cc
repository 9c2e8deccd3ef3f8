#include "screens/crunched_image.h"

namespace screens {
namespace {

// A header number; bytes missing from a short record read as 0.
std::uint16_t HeaderWord(const CrunchedImage& image, std::size_t offset) {
  if (image.record.size() < offset + 2) return 0;
  return static_cast<std::uint16_t>(image.record[offset] | image.record[offset + 1] << 8);
}

}  // namespace

std::span<const std::uint8_t> ImageData(const CrunchedImage& image) {
  if (image.record.size() < HeaderBytes) return {};
  return image.record.subspan(HeaderBytes);
}

std::uint16_t ImageWidth(const CrunchedImage& image) {
  return HeaderWord(image, 0);
}
std::uint16_t ImageDepth(const CrunchedImage& image) {
  return HeaderWord(image, 2);
}
std::uint16_t ImageLength(const CrunchedImage& image) {
  return HeaderWord(image, 4);
}

}  // namespace screens
