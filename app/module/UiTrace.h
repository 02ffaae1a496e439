#pragma once

#include <string>

namespace quarrow {

// A record of what the main window shows, for support and for the program's tests: when the
// environment variable QUARROW_UI_TRACE names a file, every change of the window's state (status
// line, version, folder, buttons, progress, window and tray) is appended to it as one line of
// "name=value" fields separated by '|'. Nothing happens without the variable. UI thread only.
class UiTrace {
public:
    UiTrace();
    // Appends the line when it differs from the last one written.
    void Record(const std::string& line);

private:
    std::string m_path;
    std::string m_last;
};

} // namespace quarrow
