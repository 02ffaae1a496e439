// Feeds arbitrary bytes to the skin package reader as a package file, plain or gzip.

#include "ui/resources/FileSystem.h"

#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// One in-memory file per fuzzing process, rewritten for every input; the reader opens it by path.
int PackageFile() {
    static const int fd = memfd_create("skin-package", 0);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = PackageFile();
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
        return 0;
    }
    BrimbleUI::FileSystem package;
    if (package.Open("/proc/self/fd/" + std::to_string(fd))) {
        std::vector<char> entry;
        for (const char* name : {"MainDialog.xml", "a", "BTN.PNG"}) {
            package.ReadFile(name, entry);
        }
    }
    return 0;
}
