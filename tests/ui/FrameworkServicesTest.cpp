/*
 * Unit tests of the event manager and the message translator, run without a window server.
 * Listener appends "name:wParam:lParam:length of the event name" to a shared log and then runs an
 * optional action. This lets a test change registrations from inside a firing and then read which
 * listeners ran, and in what order. The translator table pairs system message numbers with the
 * library numbers expected back, where 0 means Translate must report the message as unknown.
 */
#include "ui/framework/EventMgr.h"
#include "ui/framework/MessageTranslater.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace BrimbleUI;

namespace {

// The log is held by reference, so it must outlive the listener.
class Listener : public IEventListener {
public:
    explicit Listener(std::string name, std::vector<std::string>& log)
        : m_name(std::move(name)), m_log(log) {}
    int OnEvent(const char16_t* event, WPARAM wParam, LPARAM lParam) override {
        m_log.push_back(m_name + ":" + std::to_string(wParam) + ":" + std::to_string(lParam) + ":" +
                        std::to_string(std::u16string(event).size()));
        if (action) {
            action();
        }
        return 0;
    }
    // Runs after the entry is logged, so a listener that removes others still shows in the log
    // itself.
    std::function<void()> action;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

TEST(EventMgr, ListenersRunInRegistrationOrderOnlyForRegisteredEvents) {
    CEventMgr events;
    std::vector<std::string> log;
    Listener a("a", log);
    Listener b("b", log);
    EXPECT_EQ(events.AddListener(u"Tray", &a), 0); // not registered yet
    EXPECT_EQ(events.RegisterEvent(u"Tray"), 1);
    // A null name is refused with 0.
    EXPECT_EQ(events.RegisterEvent(nullptr), 0);
    EXPECT_EQ(events.AddListener(u"Tray", &a), 1);
    EXPECT_EQ(events.AddListener(u"Tray", &b), 1);
    EXPECT_EQ(events.AddListener(u"Tray", &a), 1); // already there: not added twice
    events.FireEvent(u"Tray", 3, -4);
    events.FireEvent(u"tray", 1, 1); // names are exact
    // The lowercase name fires nothing, and a appears only once despite being added a second time.
    EXPECT_EQ(log, (std::vector<std::string>{"a:3:-4:4", "b:3:-4:4"}));
    events.UnregisterEvent(u"Tray");
    // Once the event is unregistered, firing it is silently ignored, so the log stays at two
    // entries.
    events.FireEvent(u"Tray", 0, 0);
    EXPECT_EQ(log.size(), 2u);
}

TEST(EventMgr, ListenerRemovedDuringFiringIsSkippedAndGoneAfterwards) {
    CEventMgr events;
    std::vector<std::string> log;
    Listener a("a", log);
    Listener b("b", log);
    Listener c("c", log);
    events.RegisterEvent(u"E");
    events.RegisterEvent(u"Other");
    for (Listener* listener : {&a, &b, &c}) {
        events.AddListener(u"E", listener);
    }
    // a removes itself and b; a nested firing of another event runs meanwhile.
    Listener nested("nested", log);
    events.AddListener(u"Other", &nested);
    a.action = [&] {
        events.RemoveListener(u"E", &a);
        events.RemoveListener(u"E", &b);
        events.FireEvent(u"Other", 0, 0);
    };
    events.FireEvent(u"E", 1, 0);
    // b was removed before its turn and is skipped. The nested "Other" firing runs inside a's
    // call, before c.
    EXPECT_EQ(log, (std::vector<std::string>{"a:1:0:1", "nested:0:0:5", "c:1:0:1"}));
    log.clear();
    a.action = nullptr;
    events.FireEvent(u"E", 2, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"c:2:0:1"}));
    // Unregistering the event from inside its own firing ends that firing.
    c.action = [&] { events.UnregisterEvent(u"E"); };
    // a is added again, after c, but c unregisters the event during its call, so the firing ends
    // before a is reached.
    events.AddListener(u"E", &a);
    log.clear();
    events.FireEvent(u"E", 5, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"c:5:0:1"}));
}

TEST(MessageTranslater, MapsSystemMessagesToLibraryMessages) {
    CMessageTranslater translater;
    const struct {
        std::uint32_t system;
        std::uint32_t library; // 0: no library meaning
    } cases[] = {{0x01, 0x01},   {0x02, 0x02},   {0x05, 0x05},   {0x07, 0x07},   {0x0A, 0x09},
                 {0x0F, 0x0A},   {0x10, 0x0B},   {0x100, 0x100}, {0x107, 0x107}, {0x108, 0},
                 {0x109, 0x109}, {0x113, 0x112}, {0x112, 0},     {0x200, 0x200}, {0x20A, 0x20A},
                 {0x20B, 0},     {0x233, 0x233}, {0x7E8, 0x300}, {0x47, 0},      {0x2A3, 0}};
    for (const auto& c : cases) {
        std::uint32_t message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        // The values 11 and -12 only mark the parameters: a known message must pass both through
        // unchanged.
        const int known = translater.Translate(c.system, 11, -12, message, wParam, lParam);
        EXPECT_EQ(known != 0, c.library != 0) << std::hex << c.system;
        if (known != 0) {
            EXPECT_EQ(message, c.library) << std::hex << c.system;
            EXPECT_EQ(wParam, 11u);
            EXPECT_EQ(lParam, -12);
        }
    }
}

} // namespace
