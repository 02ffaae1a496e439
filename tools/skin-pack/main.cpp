// quarrow-skin-pack: packs skin XML files and images into the skin package (skin.dat).

#include "PackInputs.h"
#include "PackOptions.h"
#include "PackageWriter.h"
#include "SkinPackage.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    skinpack::PackOptions options;
    std::string error;
    // Help and usage errors are settled before any file is read. Help exits 0 and a usage error
    // exits 2.
    switch (skinpack::ParseArguments(argc, argv, options, error)) {
    case skinpack::ParseResult::Help:
        std::fputs(skinpack::HelpText().c_str(), stdout);
        return 0;
    case skinpack::ParseResult::Error:
        std::fprintf(stderr, "quarrow-skin-pack: %s\nTry quarrow-skin-pack --help.\n",
                     error.c_str());
        return 2;
    case skinpack::ParseResult::Run:
        break;
    }
    try {
        skinpack::SkinPackage package;
        // All inputs are read and checked before anything is written, so a bad input leaves an
        // existing package untouched. The package is then compressed in memory and written in one
        // step. Any failure exits 1.
        skinpack::CollectEntries(options.inputs, options.output, package);
        skinpack::WriteFileAtomically(options.output,
                                      skinpack::StoredBytes(package.Bytes(), options.compressed));
        return 0;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "quarrow-skin-pack: %s\n", failure.what());
        return 1;
    }
}
