// Threads made once that each do their share of one job after another, while the thread that
// started the job goes on with something else.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class WorkShare {
  public:
    // As many threads as asked for and the system gives; with none, each job runs whole on the
    // thread that starts it.
    explicit WorkShare(unsigned threads);
    WorkShare(const WorkShare&) = delete;
    WorkShare& operator=(const WorkShare&) = delete;
    // Waits for the job under way.
    ~WorkShare();

    // The shares a job is cut into: one for each thread, or one.
    unsigned shares() const;
    // Starts job(share) for every share, each on a thread of its own; the job before must have
    // been waited for. The job must not throw.
    void start(std::function<void(unsigned)> job);
    void wait();

  private:
    void serve(unsigned share);

    std::mutex lock;
    std::condition_variable changed;
    std::function<void(unsigned)> job;
    uint64_t generation = 0; // of the job last started
    unsigned running = 0;    // the shares of it not done
    bool closing = false;
    std::vector<std::thread> threads;
};
