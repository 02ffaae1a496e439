// The application module's entry: the executable calls QuarrowExRun once the files are deployed.

#include "app/common/Startup.h"
#include "app/module/AppText.h"
#include "app/module/CQuarrowDlg.h"

#include <cstdio>
#include <exception>

// Returns 0 only after the dialog has run. It returns 1 for a missing startup, deploy folder or
// client config, for a window that cannot open, or for any exception, whose text goes to stderr.
extern "C" int QuarrowExRun(const QuarrowStartup* startup) {
    if (startup == nullptr || startup->deployFolder == nullptr ||
        startup->clientConfig == nullptr) {
        return 1;
    }
    try {
        // Set before the dialog exists, so that the engine link's Register finds the lookup.
        quarrow::SetLanguageLookup(startup->languageText);
        quarrow::AppContext context;
        context.deployFolder = startup->deployFolder;
        context.clientConfig = startup->clientConfig;
        // A null doorbell becomes an empty string.
        context.doorbell = startup->doorbell != nullptr ? startup->doorbell : "";
        context.reports = quarrow::ReportSettingsFromEnvironment();
        quarrow::CQuarrowDlg dialog(context);
        if (!dialog.RunDialog()) {
            std::fprintf(stderr, "QuarrowEx: the main window cannot be opened (no display?)\n");
            return 1;
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "QuarrowEx: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "QuarrowEx: unexpected failure\n");
    }
    return 1;
}
