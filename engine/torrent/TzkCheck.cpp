#include "torrent/TzkCheck.h"

namespace TZK {
namespace CPEER {

// Download files arrive with the storage layer; until then no file ever waits for its check.
bool TzkCheck::HasFileToCheck() const { return false; }

bool TzkCheck::Check() { return false; }

} // namespace CPEER
} // namespace TZK
