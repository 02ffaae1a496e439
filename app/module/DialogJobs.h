#pragma once

// Work that waits for the user or the disk (message boxes, the folder chooser, checking the
// setup program) runs on helper threads, so that the UI thread keeps pumping meanwhile. Results
// go back through the dialog's inbox. The owner ends them all at once: open dialogs are closed
// and every thread is joined.
//
// Thread rules: Run and Stop on the UI thread; the jobs on their own threads.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <thread>

namespace quarrow {

class DialogJobs {
public:
    DialogJobs() = default;
    ~DialogJobs() { Stop(); }
    DialogJobs(const DialogJobs&) = delete;
    DialogJobs& operator=(const DialogJobs&) = delete;

    // Starts the job on a thread of its own; false after Stop.
    bool Run(std::function<void()> job);
    // Closes every open dialog and joins every job.
    void Stop();

private:
    struct Job {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void JoinFinished();

    std::list<std::unique_ptr<Job>> m_jobs;
    bool m_stopped = false;
};

} // namespace quarrow
