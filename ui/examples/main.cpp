// brimble-demo: the downloader's main window from a skin package, with no engine behind it. Its
// controls go through the states of a download (progress filling, texts changing, buttons
// enabled, disabled and hidden) so that a person can watch the skin UI library at work.

#include "DemoDialog.h"
#include "DemoOptions.h"
#include "ExampleText.h"

#include "BrimbleUI/BrimbleUI.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    std::string error;
    const auto options = brimbledemo::ParseDemoOptions(argc, argv, "skin.dat", error);
    if (!options) {
        if (!error.empty()) {
            std::fprintf(stderr, "brimble-demo: %s\n", error.c_str());
        }
        std::fputs(brimbledemo::DemoUsage("brimble-demo", "skin.dat", "into the demo").c_str(),
                   error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    BrimbleUI::CBrimbleApp& app = BrimbleUI::CBrimbleApp::Instance();
    app.ResourceMgr()->SetSkinFile(brimbledemo::Utf8ToUtf16(options->skin).c_str(), 0);
    brimbledemo::CDemoDialog dialog(options->screenshot, options->afterMs);
    if (dialog.Create(nullptr, nullptr, u"MainDialog.xml", u"Frame", u"MainDlg", nullptr) == 0) {
        std::fprintf(stderr, "brimble-demo: cannot open the main window of %s\n",
                     options->skin.c_str());
        return 1;
    }
    app.SystemKernel()->Run();
    return dialog.ExitCode();
}
