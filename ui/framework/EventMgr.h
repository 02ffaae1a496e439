#pragma once

#include "BrimbleUI/BrimbleApp.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace BrimbleUI {

// The named event bus. Listeners may add, remove and fire while an event is being fired: the
// lock is recursive, and a listener removed meanwhile is only blanked until that firing ends.
class CEventMgr final : public IEventMgr {
public:
    int RegisterEvent(const char16_t* name) override;
    int UnregisterEvent(const char16_t* name) override;
    int AddListener(const char16_t* name, IEventListener* listener) override;
    int RemoveListener(const char16_t* name, IEventListener* listener) override;
    int FireEvent(const char16_t* name, WPARAM wParam, LPARAM lParam) override;
    ~CEventMgr() override = default;

private:
    std::recursive_mutex m_lock;
    std::map<std::u16string, std::vector<IEventListener*>> m_events;
    std::vector<std::u16string> m_firing;
};

} // namespace BrimbleUI
