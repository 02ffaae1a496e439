#pragma once

#include "net/messages/TzkNetMsgBase.h"

#include <mutex>

namespace TZK {
namespace NETWORK {

class TzkNetPeer;

// Dispatches messages to the member functions of a message table. The table is filled once, by
// the first Handle call, before any message is looked up; threads that deliver at the same time
// wait for it to be complete.
class TzkMsgHandler {
public:
    TzkMsgHandler() = default;
    virtual ~TzkMsgHandler() = default;
    TzkMsgHandler(const TzkMsgHandler&) = delete;
    TzkMsgHandler& operator=(const TzkMsgHandler&) = delete;

    // True when the message was dispatched. The message stays the caller's.
    bool Handle(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer);

protected:
    // Looks the message up and calls its handler; false when the id has none.
    virtual bool Dispatch(TzkNetMsgBase* pMsg, TzkNetPeer* pPeer);
    // Fills the message table.
    virtual void _M_PrepareMsgMap(); // NOLINT(bugprone-reserved-identifier)

private:
    std::once_flag m_mapPrepared;
};

} // namespace NETWORK
} // namespace TZK
