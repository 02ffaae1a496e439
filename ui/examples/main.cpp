// brimble-demo: the downloader's main window from a skin package, with no engine behind it. Its
// controls go through the states of a download (progress filling, texts changing, buttons
// enabled, disabled and hidden) so that a person can watch the skin UI library at work.

#include "DemoDialog.h"
#include "DemoOptions.h"

#include "BrimbleUI/BrimbleUI.h"

#include <iconv.h>

#include <cstdio>
#include <string>

namespace {

// The library takes UTF-16 paths; the command line is UTF-8.
std::u16string Utf8ToUtf16(const std::string& utf8) {
    iconv_t convert = iconv_open("UTF-16LE", "UTF-8");
    if (convert == reinterpret_cast<iconv_t>(-1)) {
        return {};
    }
    std::string input = utf8;
    std::u16string output(utf8.size() + 1, u'\0');
    char* in = input.data();
    size_t inLeft = input.size();
    auto* out = reinterpret_cast<char*>(output.data());
    size_t outLeft = output.size() * sizeof(char16_t);
    const size_t converted = iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    if (converted == static_cast<size_t>(-1)) {
        return {};
    }
    output.resize(output.size() - outLeft / sizeof(char16_t));
    return output;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = brimbledemo::ParseDemoOptions(argc, argv, error);
    if (!options) {
        if (!error.empty()) {
            std::fprintf(stderr, "brimble-demo: %s\n", error.c_str());
        }
        std::fputs(brimbledemo::DemoUsage(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : 2;
    }
    BrimbleUI::CBrimbleApp& app = BrimbleUI::CBrimbleApp::Instance();
    app.ResourceMgr()->SetSkinFile(Utf8ToUtf16(options->skin).c_str(), 0);
    brimbledemo::CDemoDialog dialog(options->screenshot, options->afterMs);
    if (dialog.Create(nullptr, nullptr, u"MainDialog.xml", u"Frame", u"MainDlg", nullptr) == 0) {
        std::fprintf(stderr, "brimble-demo: cannot open the main window of %s\n",
                     options->skin.c_str());
        return 1;
    }
    app.SystemKernel()->Run();
    return dialog.ExitCode();
}
