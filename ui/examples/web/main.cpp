// brimble-web-demo: a skinned window with a web page in it. The page (web-demo-pages/index.html
// next to the program) calls the program through window.external and shows its answers.
//
//   brimble-web-demo [--skin FILE] [--pages FOLDER] [--screenshot FILE.png]

#include "WebDemoDialog.h"

#include "BrimbleUI/BrimbleUI.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

namespace {

// Folder of the running executable, read from /proc/self/exe, so the default skin and pages are
// found next to the program whatever the working directory. Gives "." when the link cannot be
// read.
std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink adds no terminating null. The returned length builds the string instead, and one
    // byte of the buffer is kept spare.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string program(path, static_cast<std::size_t>(length));
    // "/usr/bin/brimble-web-demo" gives "/usr/bin".
    return program.substr(0, program.rfind('/'));
}

// Canonical absolute path. When realpath fails, for example on a missing file, the path is
// returned as given.
std::string Absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    const std::string absolute = real != nullptr ? real : path;
    std::free(real);
    return absolute;
}

} // namespace

int main(int argc, char** argv) {
    std::string skin = ProgramFolder() + "/web-demo.dat";
    std::string pages = ProgramFolder() + "/web-demo-pages";
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        // An option in last place with no value falls to the usage branch, as any unknown argument
        // does, and the program exits with 2.
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--skin") == 0 && hasValue) {
            skin = argv[++i];
        } else if (std::strcmp(argv[i], "--pages") == 0 && hasValue) {
            pages = argv[++i];
        } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
            screenshot = argv[++i];
        } else {
            std::fprintf(stderr, "usage: brimble-web-demo [--skin FILE] [--pages FOLDER] "
                                 "[--screenshot FILE.png]\n");
            return 2;
        }
    }
    BrimbleUI::CBrimbleApp& app = BrimbleUI::CBrimbleApp::Instance();
    const std::string skinPath = Absolute(skin);
    // Each byte is widened to one char16_t unit, so only ASCII paths arrive intact.
    app.ResourceMgr()->SetSkinFile(std::u16string(skinPath.begin(), skinPath.end()).c_str(), 0);
    brimblewebdemo::CWebDemoDialog dialog(Absolute(pages), screenshot);
    if (dialog.Create(nullptr, nullptr, u"WebDemo.xml", u"Frame", u"WebDemo", nullptr) == 0) {
        std::fprintf(stderr, "brimble-web-demo: cannot open the window of %s\n", skin.c_str());
        return 1;
    }
    app.SystemKernel()->Run();
    return dialog.ExitCode();
}
