/*
 * Stores and reads the fixed 128-byte name field of a file record.
 */
#include "net/messages/TzkPeerFileRecord.h"

#include <algorithm>
#include <cstring>

namespace TZK {
namespace P2P {
namespace {

void StripSuffix(std::string& name, const std::string& suffix) {
    if (name.size() >= suffix.size() &&
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
        name.erase(name.size() - suffix.size());
    }
}

} // namespace

void TzkPeerFileRecord::SetFileName(std::string name) {
    // The order matters: "x.zk.unfinish" becomes "x", while "x.unfinish.zk" only loses ".zk".
    StripSuffix(name, ".unfinish");
    StripSuffix(name, ".zk");
    m_szFileName.fill(0);
    std::copy_n(name.begin(), std::min(name.size(), NAME_SIZE), m_szFileName.begin());
}

std::string TzkPeerFileRecord::GetFileName() const {
    // A 128-byte name fills the field with no terminator, so the length is bounded by NAME_SIZE.
    return std::string(m_szFileName.data(), strnlen(m_szFileName.data(), NAME_SIZE));
}

} // namespace P2P
} // namespace TZK
