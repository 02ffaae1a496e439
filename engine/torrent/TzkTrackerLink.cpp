#include "torrent/TzkTrackerLink.h"

#include "core/TzkExceptions.h"

namespace TZK {
namespace CPEER {

void TzkNoTrackerLink::Connect(uint32_t /*nTimeoutSeconds*/) {
    throw tracker_address_null("Tracker address is null!");
}

} // namespace CPEER
} // namespace TZK
