#pragma once
// A load that a test makes itself: busy threads on every core while the object lives, so that a
// test can show that what it checks does not depend on how busy the machine is.

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

class CpuLoad
{
public:
    explicit CpuLoad(unsigned perCore = 1)
    {
        const unsigned n = std::max(1u, std::thread::hardware_concurrency()) * perCore;
        for (unsigned i = 0; i < n; ++i)
            m_threads.emplace_back([this] {
                volatile unsigned long x = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    x = x * 1664525ul + 1013904223ul;
            });
    }
    ~CpuLoad()
    {
        m_stop = true;
        for (std::thread &t : m_threads)
            t.join();
    }
    CpuLoad(const CpuLoad &) = delete;
    CpuLoad &operator=(const CpuLoad &) = delete;

private:
    std::atomic_bool m_stop{false};
    std::vector<std::thread> m_threads;
};
