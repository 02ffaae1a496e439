#pragma once

#include "net/messages/TzkNetMsgBase.h"

#include <cstdint>
#include <map>
#include <memory>

namespace TZK {
namespace NETWORK {

// The prototype table of the receiving side: one prototype per message id; a received packet
// becomes a copy of the prototype its id names. Filled before the network threads start and only
// read afterwards.
class TzkNetMsgFactory {
public:
    // Registers `prototype` under its id; false (and nothing changes) when the id is taken.
    bool Register(std::unique_ptr<TzkNetMsgBase> prototype);
    // Registers every message class of the protocol that is not registered yet.
    void RegisterAll();
    // A fresh message for `msgId`, or null when no prototype is registered for it.
    std::unique_ptr<TzkNetMsgBase> Create(uint16_t msgId) const;

private:
    std::map<uint16_t, std::unique_ptr<TzkNetMsgBase>> m_Prototypes;
};

} // namespace NETWORK
} // namespace TZK
