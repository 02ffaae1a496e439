#pragma once

#include "core/TzkDigest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quarrowpack {

// One package file and what its torrent description says about it.
struct PackFile {
    std::string name; // file name in the package
    std::string path; // where it lies now
    int64_t size = 0;
    uint32_t pieceSize = 0;
    std::string md5; // 32 lower-case hexadecimal digits, as the final check computes it
    std::vector<TZK::CORE::TzkDigest> pieces;

    uint32_t PieceCount() const {
        return static_cast<uint32_t>((static_cast<uint64_t>(size) + pieceSize - 1) / pieceSize);
    }
};

// Hashes files with several threads: each file is read once, in order, by one thread that keeps
// its MD5; the pieces it reads are handed to the other threads for their SHA-1.
class FileHasher {
public:
    using Progress = std::function<void(uint64_t done, uint64_t total)>;

    FileHasher(std::vector<PackFile>& files, unsigned threads);
    ~FileHasher();
    FileHasher(const FileHasher&) = delete;
    FileHasher& operator=(const FileHasher&) = delete;

    // Runs to the end; progress is called on the calling thread about five times a second.
    // False with a message when a file cannot be read or changes while it is read.
    bool Run(const Progress& progress, std::string& error);

private:
    struct PieceJob {
        PackFile* file;
        uint32_t index;
        std::unique_ptr<char[]> data;
        size_t length;
    };

    void Work();
    void ReadFile(PackFile& file);
    void HashPiece(PieceJob& job);
    void Fail(const std::string& message);

    std::vector<PackFile>& m_files;
    unsigned m_threads;
    size_t m_maxQueued;
    uint64_t m_total = 0;

    std::mutex m_mutex;
    std::condition_variable m_workCond;
    std::condition_variable m_doneCond;
    std::deque<PieceJob> m_pieces;
    std::deque<PackFile*> m_pending;
    unsigned m_readers = 0;
    unsigned m_exited = 0;
    bool m_failed = false;
    std::string m_error;
    std::atomic<uint64_t> m_done{0};
};

} // namespace quarrowpack
