#pragma once

#include "core/TzkLog.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

// Points the engine log at a private folder and starts its writer; Finish() closes the log (which
// writes everything queued) and returns the message texts of the file, stamps checked.
class LogCapture {
public:
    explicit LogCapture(const std::string& subfolder = "log") : m_folder(m_dir / subfolder) {
        TZK::CORE::SetLogDirectory(m_folder.string());
        TZK::CORE::StartLogWriter();
    }
    ~LogCapture() { TZK::CORE::DestroyLog(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::filesystem::path& Folder() const { return m_folder; }

    // The file as written so far (empty before the writer's first pass).
    std::string CurrentText() const {
        const std::string path = TZK::CORE::TzkLog::Instance()->GetFilePath();
        return path.empty() || !std::filesystem::exists(path) ? std::string()
                                                              : testsupport::ReadFile(path);
    }

    std::vector<std::string> Finish() {
        TZK::CORE::DestroyLog();
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
            if (entry.path().filename().string().rfind("Log[", 0) == 0) {
                EXPECT_TRUE(m_filePath.empty()) << "second log file " << entry.path();
                m_filePath = entry.path().string();
            }
        }
        return m_filePath.empty() ? std::vector<std::string>()
                                  : Messages(testsupport::ReadFile(m_filePath));
    }

    const std::string& FilePath() const { return m_filePath; }

    // "[HH:MM:SS] text\n\n" entries → texts; an entry without a valid stamp fails the test.
    static std::vector<std::string> Messages(const std::string& fileText) {
        static const std::regex stamp(R"(^\[\d\d:\d\d:\d\d\] )");
        std::vector<std::string> texts;
        size_t start = 0;
        while (start < fileText.size()) {
            size_t end = fileText.find("\n\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "unterminated log entry: " << fileText.substr(start);
                break;
            }
            const std::string entry = fileText.substr(start, end - start);
            if (!std::regex_search(entry, stamp)) {
                ADD_FAILURE() << "log entry without time stamp: " << entry;
            } else {
                texts.push_back(entry.substr(11));
            }
            start = end + 2;
        }
        return texts;
    }

private:
    testsupport::TempDir m_dir;
    std::filesystem::path m_folder;
    std::string m_filePath;
};
