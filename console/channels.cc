#include "console/channels.h"

namespace console {

void CloseAllChannels() {}

}  // namespace console
