/*
 * Prepares the package bytes for disk and writes them. StoredBytes either returns the bytes
 * unchanged or gzip-compresses them with zlib at level 9, in slices that zlib's counters can hold.
 * WriteFileAtomically then puts the result on disk through a temporary file and a rename. Both
 * throw std::runtime_error, and SystemError appends the text for the current errno.
 */
#include "PackageWriter.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skinpack {

namespace {

// zlib counts in unsigned int; larger buffers go in slices.
constexpr std::size_t kSlice = 1u << 30;

std::runtime_error SystemError(const std::string& what) {
    return std::runtime_error(what + ": " + std::strerror(errno));
}

} // namespace

std::string StoredBytes(const std::string& packageBytes, bool compressed) {
    if (!compressed) {
        return packageBytes;
    }
    z_stream stream{};
    // Window bits 15 + 16: a gzip wrapper whose header zlib fills with a zero time stamp.
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("cannot start the compressor");
    }
    std::string out;
    const auto* next = reinterpret_cast<const Bytef*>(packageBytes.data());
    std::size_t left = packageBytes.size();
    int result = Z_OK;
    do {
        // Slices are at most 1 GiB, so 3 GiB of input is fed as three slices, and only the last is
        // given Z_FINISH. Empty input makes a single empty slice that still finishes the stream.
        const std::size_t slice = left < kSlice ? left : kSlice;
        stream.next_in = const_cast<Bytef*>(next);
        stream.avail_in = static_cast<uInt>(slice);
        next += slice;
        left -= slice;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        do {
            char buffer[1 << 16];
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            result = deflate(&stream, flush);
            if (result == Z_STREAM_ERROR) {
                deflateEnd(&stream);
                throw std::runtime_error("compression failed");
            }
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (left > 0);
    deflateEnd(&stream);
    // Only Z_STREAM_END shows that Z_FINISH completed the gzip stream.
    if (result != Z_STREAM_END) {
        throw std::runtime_error("compression did not finish");
    }
    return out;
}

void WriteFileAtomically(const std::filesystem::path& output, const std::string& bytes) {
    std::string temporary = output.string() + ".XXXXXX";
    // mkstemp replaces the six Xs and creates the file beside the output, so the rename stays on
    // one file system. It creates the file with mode 0600, hence the fchmod to 0644.
    const int fd = mkstemp(temporary.data());
    if (fd < 0) {
        throw SystemError("cannot create a file beside " + output.string());
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    bool ok = fchmod(fd, 0644) == 0;
    while (ok && left > 0) {
        const ssize_t written = write(fd, data, left);
        // A write interrupted by a signal is retried. A write of zero bytes counts as failure, so
        // the loop cannot spin forever.
        if (written < 0 && errno == EINTR) {
            continue;
        }
        ok = written > 0;
        if (ok) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    // fsync puts the data on disk before the rename makes the file the package.
    if (!ok || fsync(fd) != 0) {
        // The error is built before close and unlink, because those calls may change errno.
        const std::runtime_error error = SystemError("cannot write " + temporary);
        close(fd);
        unlink(temporary.c_str());
        throw error;
    }
    // If close fails, rename is never tried, so the existing package stays in place.
    if (close(fd) != 0 || rename(temporary.c_str(), output.c_str()) != 0) {
        const std::runtime_error error = SystemError("cannot write " + output.string());
        unlink(temporary.c_str());
        throw error;
    }
}

} // namespace skinpack
