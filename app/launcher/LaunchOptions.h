#pragma once

#include <optional>
#include <string>

namespace quarrow {

// What a run of QuarrowEx was asked for on its command line. Each option has an environment
// variable that the program and the programs it starts read: the command line sets it.
struct LaunchOptions {
    std::string clientConfig; // --client-config FILE, QUARROW_CLIENT_CONFIG
    std::string reportHost;   // --report-host HOST[:PORT], QUARROW_REPORT_HOST
    bool noReports = false;   // --no-reports, QUARROW_REPORTS=off
};

// Parses the arguments; nothing when the run should end at once: with --help (usage printed,
// `error` empty) or a bad argument (`error` says which).
std::optional<LaunchOptions> ParseLaunchOptions(int argc, char** argv, std::string& error);
const char* LaunchUsage();

// Puts the options into the environment (absolute path for the configuration), before any
// thread starts. False (with `error`) when the configuration file does not exist.
bool ExportLaunchOptions(const LaunchOptions& options, std::string& error);

} // namespace quarrow
