/*
 * Turns the command line into LaunchOptions, and those into environment variables, so the
 * executable and the programs it starts read one source. ExportLaunchOptions only writes what was
 * given and never clears a variable that is already set.
 */
#include "app/launcher/LaunchOptions.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quarrow {

const char* LaunchUsage() {
    return "usage: QuarrowEx [--client-config FILE] [--report-host HOST[:PORT]] [--no-reports]\n"
           "\n"
           "Downloads the game package that the client configuration describes and starts its\n"
           "setup program.\n"
           "\n"
           "  --client-config FILE      read FILE instead of the ClientConfig.xml built in\n"
           "                            (environment: QUARROW_CLIENT_CONFIG)\n"
           "  --report-host HOST[:PORT] send the action reports to this statistics host\n"
           "                            (environment: QUARROW_REPORT_HOST)\n"
           "  --no-reports              send no action reports at all: no download summary,\n"
           "                            no bad-source report, no install or uninstall report\n"
           "                            (environment: QUARROW_REPORTS=off)\n";
}

std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, std::string& error) {
    LaunchOptions options;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        // Arguments are read in order, so a bad argument before --help wins: "-x --help" reports
        // -x.
        if (argument == "--help" || argument == "-h") {
            return std::nullopt;
        }
        if (argument == "--no-reports") {
            options.noReports = true;
        } else if (argument == "--client-config" && hasValue) {
            options.clientConfig = argv[++i];
        } else if (argument == "--report-host" && hasValue) {
            options.reportHost = argv[++i];
        } else {
            error = "unknown or incomplete argument " + argument;
            return std::nullopt;
        }
    }
    return options;
}

bool ExportLaunchOptions(const LaunchOptions& options, std::string& error) {
    if (!options.clientConfig.empty()) {
        std::error_code failure;
        // Resolved against the current directory now, so the path stays correct for processes
        // started elsewhere. is_regular_file follows symlinks.
        const auto path = std::filesystem::absolute(options.clientConfig, failure);
        if (failure || !std::filesystem::is_regular_file(path, failure)) {
            error = "no client configuration at " + options.clientConfig;
            return false;
        }
        // The final argument 1 overwrites any value inherited from the caller's environment.
        setenv("QUARROW_CLIENT_CONFIG", path.c_str(), 1);
    }
    if (!options.reportHost.empty()) {
        setenv("QUARROW_REPORT_HOST", options.reportHost.c_str(), 1);
    }
    if (options.noReports) {
        setenv("QUARROW_REPORTS", "off", 1);
    }
    return true;
}

} // namespace quarrow
