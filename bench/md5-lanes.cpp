// MD5 throughput: OpenSSL EVP against TzkMd5Stream alone and with 2, 3 and 4 streams side by side.
//   md5-lanes [MiB per stream, default 256]
// Each stream hashes its own 1 MiB of random bytes over and over, as the final check hashes a
// file through a read buffer.

#include "core/TzkMd5Stream.h"

#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

using TZK::CORE::TzkMd5Stream;

namespace {

// The size of each stream's buffer. Every round feeds a whole buffer, so the amount hashed is a
// whole number of these.
constexpr size_t kBufferBytes = 1 << 20;

// Wall-clock time and process CPU time for one measured case.
struct Figures {
    double dWallSeconds;
    double dCpuSeconds;
};

// CPU time of the whole process, counted over every thread, not just the calling one.
double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads both clocks around the work. The wall time comes from steady_clock, so changes to the
// system clock do not skew it.
template <typename Work> Figures Measure(Work work) {
    const double dCpuStart = CpuSeconds();
    const auto wallStart = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    return {wall.count(), CpuSeconds() - dCpuStart};
}

// Two lowercase hex digits per byte, so a 16-byte MD5 digest gives 32 characters. `pair` has room
// for the terminator that snprintf writes.
std::string Hex(const unsigned char* pBytes, size_t nBytes) {
    std::string text;
    char pair[3];
    for (size_t i = 0; i < nBytes; ++i) {
        std::snprintf(pair, sizeof(pair), "%02x", pBytes[i]);
        text += pair;
    }
    return text;
}

// Throughput is in decimal GB (1e9 bytes), while CPU cost is per binary GiB. Example: 256 MiB
// hashed in 0.5 s of wall time and 0.5 s of CPU time gives 268435456 / 0.5 / 1e9 = 0.537 GB/s and
// 0.5 / 0.25 = 2.000 CPU s/GiB.
void PrintLine(const char* szCase, size_t nStreams, uint64_t nBytes, const Figures& figures) {
    const double dGiB = static_cast<double>(nBytes) / (1 << 30);
    std::printf("%-22s %7zu %10.3f %11.3f\n", szCase, nStreams,
                static_cast<double>(nBytes) / figures.dWallSeconds / 1e9,
                figures.dCpuSeconds / dGiB);
}

} // namespace

int main(int argc, char** argv) {
    // strtol gives 0 for text that is not a number, which the check below refuses. Trailing
    // characters after the digits are ignored.
    const long nMiB = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 256;
    if (argc > 2 || nMiB <= 0) {
        std::fprintf(stderr, "usage: md5-lanes [MiB per stream, default 256]\n");
        return 2;
    }
    // Since a buffer is exactly 1 MiB, the round count equals the MiB figure: the default of 256
    // gives 256 rounds and 268435456 bytes per stream.
    const size_t nRounds = static_cast<size_t>(nMiB) * (1 << 20) / kBufferBytes;
    const uint64_t nBytesPerStream = static_cast<uint64_t>(nRounds) * kBufferBytes;

    // The fixed seed gives the same bytes on every run. Four buffers are filled, one for each of
    // the at most four streams.
    std::mt19937 generator(7);
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(kBufferBytes));
    for (auto& buffer : buffers) {
        for (auto& byte : buffer) {
            byte = static_cast<uint8_t>(generator());
        }
    }

    std::printf("%zu MiB per stream\n", nBytesPerStream >> 20);
    std::printf("%-22s %7s %10s %11s\n", "case", "streams", "GB/s", "CPU s/GiB");

    std::string reference;
    // Hashes buffer 0 round after round, and its hex digest becomes the reference that every other
    // case must match.
    const Figures openssl = Measure([&] {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
        EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr);
        for (size_t n = 0; n < nRounds; ++n) {
            EVP_DigestUpdate(context.get(), buffers[0].data(), kBufferBytes);
        }
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int nDigest = 0;
        EVP_DigestFinal_ex(context.get(), digest, &nDigest);
        reference = Hex(digest, nDigest);
    });
    PrintLine("OpenSSL EVP MD5", 1, nBytesPerStream, openssl);

    bool bAgree = true;
    // Hashes the same buffer 0, so its digest must equal OpenSSL's. FinalHex runs inside the timed
    // work.
    TzkMd5Stream single;
    const Figures update = Measure([&] {
        for (size_t n = 0; n < nRounds; ++n) {
            single.Update(buffers[0].data(), kBufferBytes);
        }
        bAgree = single.FinalHex() == reference && bAgree;
    });
    PrintLine("TzkMd5Stream::Update", 1, nBytesPerStream, update);

    for (size_t nStreams = 2; nStreams <= 4; ++nStreams) {
        // Only streams[0] hashes buffers[0], so only its digest can be checked against the
        // reference. The other streams hash different bytes. The pointer vectors stay valid
        // because `streams` is never resized after they are taken.
        std::vector<TzkMd5Stream> streams(nStreams);
        std::vector<TzkMd5Stream*> pStreams;
        std::vector<const uint8_t*> pData;
        for (size_t i = 0; i < nStreams; ++i) {
            pStreams.push_back(&streams[i]);
            pData.push_back(buffers[i].data());
        }
        const Figures together = Measure([&] {
            for (size_t n = 0; n < nRounds; ++n) {
                TZK::CORE::UpdateTogether(pStreams.data(), pData.data(), nStreams, kBufferBytes);
            }
            bAgree = streams[0].FinalHex() == reference && bAgree;
        });
        // The byte count covers all streams, so the GB/s figure is their combined throughput.
        PrintLine("UpdateTogether", nStreams, nStreams * nBytesPerStream, together);
    }

    // Every case is printed first; the exit status then reports whether any checked digest
    // differed.
    if (!bAgree) {
        std::fprintf(stderr, "digests differ from OpenSSL's\n");
        return 1;
    }
    return 0;
}
