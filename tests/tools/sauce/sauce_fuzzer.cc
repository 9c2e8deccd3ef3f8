// Feeds any bytes to the SAUCE reader: it must refuse or decode, never crash,
// and what it decodes must write back and read again to the same fields.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "tools/sauce/record.h"
#include "tools/sauce/show.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> file(data, size);
  sauce::Decoded decoded = sauce::DecodeTrailer(file);
  std::size_t data_size = sauce::DataSizeWithoutTrailer(file);
  if (!decoded.trailer) return 0;
  const sauce::Trailer& trailer = *decoded.trailer;
  if (trailer.data_size != data_size || data_size > size - sauce::RecordSize) std::abort();
  sauce::CheckTrailer(trailer);
  sauce::ShowTrailer(trailer);

  if (!sauce::CheckRecord(trailer.record).empty()) std::abort();
  auto encoded = sauce::EncodeRecord(trailer.record);
  sauce::Decoded again = sauce::DecodeTrailer(encoded);
  if (!again.trailer || !(again.trailer->record == trailer.record)) std::abort();
  return 0;
}
