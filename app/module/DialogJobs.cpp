#include "app/module/DialogJobs.h"

#include "platform/MessageBox.h"

#include <chrono>
#include <utility>

namespace quarrow {

bool DialogJobs::Run(std::function<void()> job) {
    JoinFinished();
    if (m_stopped) {
        return false;
    }
    auto entry = std::make_unique<Job>();
    Job* raw = entry.get();
    raw->thread = std::thread([raw, work = std::move(job)] {
        work();
        raw->done = true;
    });
    m_jobs.push_back(std::move(entry));
    return true;
}

void DialogJobs::JoinFinished() {
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
}

void DialogJobs::Stop() {
    m_stopped = true;
    // A job waits for a dialog at most until it is closed; one that opens its dialog just now is
    // closed on the next round. A check of the setup program ends once the file is read.
    for (auto& job : m_jobs) {
        while (!job->done) {
            platform::CancelMessageBoxes();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        job->thread.join();
    }
    m_jobs.clear();
}

} // namespace quarrow
