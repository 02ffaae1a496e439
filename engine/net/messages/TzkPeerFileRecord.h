#pragma once

#include "config/TzkFileId.h"

#include <array>
#include <cstdint>
#include <string>

namespace TZK {
namespace P2P {

// One download file in a register or update message: 186 bytes on the wire.
struct TzkPeerFileRecord {
    static constexpr uint32_t SIZE = 186;
    static constexpr size_t NAME_SIZE = 128;

    CPEER::TzkFileId m_FileKey;
    uint16_t m_nProgress = 0;                   // whole percent of the pieces present, truncated
    std::array<char, NAME_SIZE> m_szFileName{}; // zero-filled, not necessarily terminated
    uint64_t m_nFileSize = 0;
    uint32_t m_nPiecesPresent = 0;
    uint32_t m_nPieceSize = 0; // low 32 bits
    uint32_t m_nPieceState1 = 0;
    uint32_t m_nPieceState2 = 0;

    // Stores `name` without a trailing ".unfinish" and then without a trailing ".zk" (the data
    // file's working suffixes), cut to the field.
    void SetFileName(std::string name);
    std::string GetFileName() const;

    template <typename Self, typename Archive> static void Fields(Self& self, Archive& a) {
        a.Key(self.m_FileKey);
        a.Int(self.m_nProgress);
        a.Raw(self.m_szFileName);
        a.Int(self.m_nFileSize);
        a.Int(self.m_nPiecesPresent);
        a.Int(self.m_nPieceSize);
        a.Int(self.m_nPieceState1);
        a.Int(self.m_nPieceState2);
    }
};

} // namespace P2P
} // namespace TZK
