// QuarrowEx: the downloader a player runs. This small executable links system libraries only.
// It deploys the files it carries into the user's private deployment folder, takes the
// single-instance mark, and runs the application module from that folder.
//
// Order matters: the mark is taken before any file is written, so a second start never
// rewrites the libraries a running instance has mapped.

#include "app/common/LanguageTable.h"
#include "app/common/Startup.h"
#include "app/common/Texts.h"
#include "app/launcher/CReleaseResTool.h"
#include "app/launcher/CrashDump.h"
#include "app/launcher/EmbeddedFiles.h"
#include "app/launcher/LaunchOptions.h"

#include "platform/InstanceDoorbell.h"
#include "platform/InstanceMark.h"
#include "platform/MessageBox.h"
#include "platform/PrivateFolder.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <dlfcn.h>

namespace {

using quarrow::CReleaseResTool;
using quarrow::LanguageTable;
using quarrow::TextKey;

constexpr int kLanguageFile = 145;
constexpr const char* kModuleName = "libQuarrowExApp.so";
constexpr const char* kInstanceMarkName = "BrimbleQuarrow_InstanceMark";

enum ExitStatus { kExitFailed = 1, kExitUsage = 2, kExitOtherInstance = 3 };

LanguageTable& Table() {
    static LanguageTable table;
    return table;
}

// The language file the executable carries, for the messages of a start that failed before
// (or while) the files were written.
void LoadCarriedLanguage() {
    if (const quarrow::EmbeddedFile* file = quarrow::FindEmbeddedFile(kLanguageFile)) {
        Table().Parse(std::string_view(reinterpret_cast<const char*>(file->data), file->size));
    }
}

std::string Translate(const TextKey& key) {
    return Table().Translate(key.key, key.fallback);
}

int Refuse(const TextKey& message, const std::string& detail, int status) {
    if (!detail.empty()) {
        std::fprintf(stderr, "QuarrowEx: %s\n", detail.c_str());
    }
    platform::MessageBoxRequest box;
    box.caption = Translate(quarrow::text::kError);
    box.text = Translate(message);
    box.icon = platform::MessageBoxIcon::Error;
    box.topmost = true;
    platform::ShowMessageBox(box);
    return status;
}

int LanguageText(const char* key, char* buffer, int bufferSize, intptr_t /*user*/) {
    return Table().CopyText(key, buffer, bufferSize) ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    const auto options = quarrow::ParseLaunchOptions(argc, argv, error);
    if (!options) {
        if (!error.empty()) {
            std::fprintf(stderr, "QuarrowEx: %s\n", error.c_str());
        }
        std::fputs(quarrow::LaunchUsage(), error.empty() ? stdout : stderr);
        return error.empty() ? 0 : kExitUsage;
    }
    if (!quarrow::ExportLaunchOptions(*options, error)) {
        std::fprintf(stderr, "QuarrowEx: %s\n", error.c_str());
        return kExitUsage;
    }

    CReleaseResTool& deployment = CReleaseResTool::Instance();
    quarrow::InstallCrashHandler(deployment.Folder());
    if (!deployment.PrepareFolder()) {
        LoadCarriedLanguage();
        return Refuse(quarrow::text::kLoadFail, deployment.LastError(), kExitFailed);
    }

    std::unique_ptr<platform::InstanceMark> mark;
    const std::string markFolder = platform::TempFolder() + "/P2P.tmp";
    const std::string doorbell =
        platform::InstanceMark::PathFor(kInstanceMarkName, markFolder) + ".door";
    const auto taken = platform::InstanceMark::Take(kInstanceMarkName, markFolder, mark);
    if (taken != platform::InstanceMark::Result::Taken) {
        LoadCarriedLanguage();
        if (taken == platform::InstanceMark::Result::HeldElsewhere) {
            // The running instance's window comes back, wherever it was hidden.
            platform::RingInstanceDoorbell(doorbell);
            return Refuse(quarrow::text::kOnlyOneInstance, "", kExitOtherInstance);
        }
        return Refuse(quarrow::text::kLoadFail, "cannot take the instance mark", kExitFailed);
    }

    if (!deployment.ReleaseAll()) {
        Table().LoadFile(deployment.Folder() + "/tipsconfig.ini");
        return Refuse(quarrow::text::kLoadFail, deployment.LastError(), kExitFailed);
    }
    Table().LoadFile(deployment.Folder() + "/tipsconfig.ini");

    // By absolute path: nothing on the library search path can stand in for the module.
    const std::string modulePath = deployment.Folder() + "/" + kModuleName;
    void* module = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto run = module != nullptr ? reinterpret_cast<QuarrowExRunFn>(dlsym(module, "QuarrowExRun"))
                                 : nullptr;
    if (run == nullptr) {
        const char* reason = dlerror();
        return Refuse(quarrow::text::kLoadFail,
                      "cannot load " + modulePath + ": " + (reason ? reason : "no entry point"),
                      kExitFailed);
    }
    const char* configOverride = std::getenv("QUARROW_CLIENT_CONFIG");
    const std::string clientConfig = configOverride != nullptr && *configOverride != '\0'
                                         ? std::string(configOverride)
                                         : deployment.Folder() + "/ClientConfig.xml";
    QuarrowStartup startup{};
    startup.deployFolder = deployment.Folder().c_str();
    startup.clientConfig = clientConfig.c_str();
    startup.languageText = LanguageText;
    startup.doorbell = doorbell.c_str();
    // The module stays loaded until the process ends: engine and UI keep process-wide state.
    return run(&startup);
}
