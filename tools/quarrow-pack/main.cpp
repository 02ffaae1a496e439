/*
 * Reads the command line into PackOptions, then prints the help text, reports a usage error, or
 * runs a Packer that logs to stderr and whose Run result becomes the exit status.
 */
#include "PackOptions.h"
#include "Packer.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        quarrowpack::PackOptions options;
        std::string error;
        switch (quarrowpack::ParseArguments(argc, argv, options, error)) {
        case quarrowpack::ParseResult::Help:
            std::fputs(quarrowpack::HelpText().c_str(), stdout);
            return 0;
        case quarrowpack::ParseResult::Error:
            std::fprintf(stderr, "quarrow-pack: %s\nTry quarrow-pack --help.\n", error.c_str());
            return 2;
        case quarrowpack::ParseResult::Run:
            break;
        }
        return quarrowpack::Packer(options, stderr).Run();
    } catch (const std::exception& exception) {
        std::fprintf(stderr, "quarrow-pack: %s\n", exception.what());
        return 1;
    }
}
