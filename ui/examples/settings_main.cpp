// brimble-settings: a settings dialog made from XML alone with every kind of control of the skin
// UI library, from its own skin package (settings.dat). What the user does is reported on stdout.

#include "DemoOptions.h"
#include "ExampleText.h"
#include "SettingsDialog.h"

#include "BrimbleUI/BrimbleUI.h"

#include <clocale>
#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // Keys typed through the input method arrive in the user's own encoding.
    std::setlocale(LC_ALL, "");
    std::string error;
    const auto options = brimbledemo::ParseDemoOptions(argc, argv, "settings.dat", error);
    if (!options) {
        if (!error.empty()) {
            std::fprintf(stderr, "brimble-settings: %s\n", error.c_str());
        }
        std::fputs(
            brimbledemo::DemoUsage("brimble-settings", "settings.dat", "after it opens").c_str(),
            error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    BrimbleUI::CBrimbleApp& app = BrimbleUI::CBrimbleApp::Instance();
    app.ResourceMgr()->SetSkinFile(brimbledemo::Utf8ToUtf16(options->skin).c_str(), 0);
    brimbledemo::CSettingsDialog dialog(options->screenshot, options->afterMs);
    if (dialog.Create(nullptr, nullptr, u"Settings.xml", u"Frame", u"SettingsDlg", nullptr) == 0) {
        std::fprintf(stderr, "brimble-settings: cannot open the dialog of %s\n",
                     options->skin.c_str());
        return 1;
    }
    app.SystemKernel()->Run();
    return dialog.ExitCode();
}
