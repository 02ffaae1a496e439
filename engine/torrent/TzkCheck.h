#pragma once

namespace TZK {
namespace CPEER {

class TzkTorrent_Manager;

// The final whole-file check of finished download files, run by the session's check thread.
class TzkCheck {
public:
    explicit TzkCheck(TzkTorrent_Manager* pManager) : m_pManager(pManager) {}
    virtual ~TzkCheck() = default;

    // True when a file waits for its check (the run step then wakes the check thread).
    virtual bool HasFileToCheck() const;
    // One pass: checks one waiting file; false when nothing waited.
    virtual bool Check();

protected:
    TzkTorrent_Manager* m_pManager;
};

} // namespace CPEER
} // namespace TZK
