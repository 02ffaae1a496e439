/*
 * Replaces the dialog program with a shell script through QUARROW_DIALOG_COMMAND. It checks how
 * ShowMessageBox passes the text and buttons and how it maps the script's exit status to an
 * answer. With neither a display nor that variable set, it must return the request's default
 * answer.
 */
#include "platform/MessageBox.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace testsupport;
using platform::MessageBoxAnswer;
using platform::MessageBoxButtons;

namespace {

// Points the dialog layer at a stub that records its arguments and exits with `status`.
class DialogStub {
public:
    // The script writes each argument on its own line to args and exits with the given status;
    // owner_all makes it executable.
    explicit DialogStub(int status) {
        WriteFile(m_dir / "stub.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > " +
                                         (m_dir / "args").string() + "\nexit " +
                                         std::to_string(status) + "\n");
        std::filesystem::permissions(m_dir / "stub.sh", std::filesystem::perms::owner_all);
        setenv("QUARROW_DIALOG_COMMAND", (m_dir / "stub.sh").c_str(), 1);
    }
    // The variable is unset on destruction, so each loop iteration and each later test starts
    // without the stub.
    ~DialogStub() { unsetenv("QUARROW_DIALOG_COMMAND"); }
    std::string Arguments() const { return ReadFile(m_dir / "args"); }

private:
    TempDir m_dir;
};

platform::MessageBoxRequest Question() {
    platform::MessageBoxRequest request;
    request.caption = "Prompt";
    // The non-ASCII text checks that the bytes reach the dialog command unchanged.
    request.text = "新版本 available";
    request.buttons = MessageBoxButtons::YesNo;
    request.defaultAnswer = MessageBoxAnswer::No;
    return request;
}

} // namespace

TEST(MessageBox, StubAnswersByExitStatus) {
    struct Case {
        int status;
        MessageBoxAnswer answer;
    };
    // Status 0 must read as Yes and 1 as No; 252, outside both, must also give No.
    for (const Case& c : {Case{0, MessageBoxAnswer::Yes}, Case{1, MessageBoxAnswer::No},
                          Case{252, MessageBoxAnswer::No}}) {
        DialogStub stub(c.status);
        EXPECT_EQ(platform::ShowMessageBox(Question()), c.answer) << "exit status " << c.status;
        EXPECT_NE(stub.Arguments().find("--text=新版本 available\n"), std::string::npos);
        // The No button is passed with the value 1, the exit status that maps to No.
        EXPECT_NE(stub.Arguments().find("--button=No:1\n"), std::string::npos);
    }
}

TEST(MessageBox, WithoutDisplayTakesTheDefaultAnswer) {
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display ? display : "";
    // Both variables are cleared so that no dialog can appear; DISPLAY is put back afterwards,
    // QUARROW_DIALOG_COMMAND is left unset.
    unsetenv("DISPLAY");
    unsetenv("QUARROW_DIALOG_COMMAND");
    EXPECT_EQ(platform::ShowMessageBox(Question()), MessageBoxAnswer::No);
    if (display) {
        setenv("DISPLAY", saved.c_str(), 1);
    }
}
