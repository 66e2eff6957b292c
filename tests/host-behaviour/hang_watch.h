// HangWatch — fails the test and ends the process when its scope has not ended within the hang guard: the
// host's threads are then stuck inside the plug-in, where they can be neither joined nor left running. The
// report says where each thread of the host was.
#pragma once

#include "support/hang_guard.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace velto::test
{

class HangWatch
{
public:
    /// where: what the report says of the host's threads, read when the guard runs out.
    explicit HangWatch(std::function<std::string()> where)
        : where_(std::move(where)), thread_([this] { watch(); })
    {
    }
    ~HangWatch()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    HangWatch(const HangWatch&) = delete;
    HangWatch& operator=(const HangWatch&) = delete;

private:
    void watch()
    {
        std::unique_lock<std::mutex> held(mutex_);
        if (changed_.wait_for(held, kHangGuard, [this] { return ended_; }))
            return;
        ADD_FAILURE() << "the host's calls did not end within the hang guard: " << where_();
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }

    const std::function<std::string()> where_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    std::thread thread_; // last: it starts once the rest is made
};

} // namespace velto::test
