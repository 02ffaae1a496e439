/*
 * Computes each PackFile's piece SHA-1 digests and whole-file MD5 with a pool of threads sharing
 * one mutex. A worker takes a file from m_pending and reads it in order, updating the MD5 and
 * queuing each piece in m_pieces; other workers take queued pieces and hash them. Run starts the
 * workers, calls progress every 200 ms until all have exited, and then joins them. The first
 * failure stops every worker and is what Run returns.
 */
#include "FileHasher.h"

#include "core/TzkMD5.h"
#include "core/TzkSHA1.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace quarrowpack {

namespace {

// Reads exactly length bytes unless the file ends first; the bytes read, or -1.
ssize_t ReadFull(int fd, char* buffer, size_t length) {
    // A read cut short by EINTR is retried; a read of 0 is the end of the file and ends the loop
    // with fewer bytes than asked.
    size_t done = 0;
    while (done < length) {
        const ssize_t n = read(fd, buffer + done, length - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

} // namespace

// Zero threads means one, and the queue holds at most four pieces per thread. Each file's pieces
// vector is sized up front, so every job writes its own slot; a 10 MiB file with 4 MiB pieces gets
// 3.
FileHasher::FileHasher(std::vector<PackFile>& files, unsigned threads)
    : m_files(files), m_threads(threads == 0 ? 1 : threads), m_maxQueued(size_t{4} * m_threads) {
    for (PackFile& file : m_files) {
        file.pieces.assign(file.PieceCount(), TZK::CORE::TzkDigest());
        m_pending.push_back(&file);
        m_total += static_cast<uint64_t>(file.size);
    }
}

FileHasher::~FileHasher() = default;

bool FileHasher::Run(const Progress& progress, std::string& error) {
    std::vector<std::thread> workers;
    for (unsigned i = 0; i < m_threads; ++i) {
        workers.emplace_back([this] { Work(); });
    }
    {
        // On each 200 ms timeout the lock is released around the callback, so workers are not held
        // up by it.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_doneCond.wait_for(lock, std::chrono::milliseconds(200),
                                    [this] { return m_exited == m_threads; })) {
            lock.unlock();
            if (progress) {
                progress(m_done.load(), m_total);
            }
            lock.lock();
        }
    }
    for (std::thread& worker : workers) {
        worker.join();
    }
    // One last call after the joins reports the final count.
    if (progress) {
        progress(m_done.load(), m_total);
    }
    error = m_error;
    return !m_failed;
}

// A worker also wakes when m_readers is 0. With no piece queued, no file pending and no reader
// running, nothing more can arrive, so it exits. While a reader runs, idle workers keep waiting
// for the pieces it may queue.
void FileHasher::Work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_workCond.wait(lock, [this] {
            return m_failed || !m_pieces.empty() || !m_pending.empty() || m_readers == 0;
        });
        if (m_failed) {
            break;
        }
        if (!m_pieces.empty()) {
            PieceJob job = std::move(m_pieces.front());
            m_pieces.pop_front();
            lock.unlock();
            HashPiece(job);
            lock.lock();
            continue;
        }
        if (!m_pending.empty()) {
            PackFile* file = m_pending.front();
            m_pending.pop_front();
            ++m_readers;
            lock.unlock();
            ReadFile(*file);
            lock.lock();
            --m_readers;
            // The reader count dropped, so waiting workers must recheck whether any work can still
            // come.
            m_workCond.notify_all();
            continue;
        }
        break;
    }
    ++m_exited;
    m_doneCond.notify_all();
}

// Runs without the lock: each job writes only its own slot, and m_done is atomic.
void FileHasher::HashPiece(PieceJob& job) {
    job.file->pieces[job.index] = TZK::CORE::CSHA1::Hash(job.data.get(), job.length);
    m_done += job.length;
}

// Only the first message is kept; the notify wakes waiting workers so they see m_failed and exit.
void FileHasher::Fail(const std::string& message) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_failed) {
        m_failed = true;
        m_error = message;
    }
    m_workCond.notify_all();
}

// The last piece is shorter: with 10 MiB and 4 MiB pieces, index 2 starts at 8 MiB and is 2 MiB
// long. md5 is set only when the whole file reads back at exactly its recorded size.
void FileHasher::ReadFile(PackFile& file) {
    const int fd = open(file.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail("cannot open " + file.path + ": " + std::strerror(errno));
        return;
    }
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    TZK::CORE::md5 digest;
    const uint32_t count = file.PieceCount();
    for (uint32_t index = 0; index < count; ++index) {
        const uint64_t offset = static_cast<uint64_t>(index) * file.pieceSize;
        const auto length = static_cast<size_t>(
            std::min<uint64_t>(file.pieceSize, static_cast<uint64_t>(file.size) - offset));
        PieceJob job{&file, index, std::unique_ptr<char[]>(new char[length]), length};
        const ssize_t n = ReadFull(fd, job.data.get(), length);
        if (n != static_cast<ssize_t>(length)) {
            close(fd);
            Fail(n < 0 ? "cannot read " + file.path + ": " + std::strerror(errno)
                       : file.path + " became shorter while it was read");
            return;
        }
        digest.Update(job.data.get(), length);
        std::unique_lock<std::mutex> lock(m_mutex);
        // Another thread failed; this reader stops at the next piece.
        if (m_failed) {
            close(fd);
            return;
        }
        // With the queue full the reader hashes the piece itself: memory stays bounded and no
        // thread ever waits for another.
        if (m_pieces.size() < m_maxQueued) {
            m_pieces.push_back(std::move(job));
            m_workCond.notify_one();
        } else {
            lock.unlock();
            // Hashed without the lock.
            HashPiece(job);
        }
    }
    char extra = 0;
    // A byte past the recorded size means the file grew while it was read.
    const ssize_t more = ReadFull(fd, &extra, 1);
    close(fd);
    if (more != 0) {
        Fail(file.path + " changed while it was read");
        return;
    }
    file.md5 = digest.FinalHex();
}

} // namespace quarrowpack
