// isFreeForOthers — whether another thread could take a lock right now.
#pragma once

#include <future>

namespace velto::test
{

/// Asks a thread of its own to try the lock (and let it go at once), so that the answer does not depend on
/// whether the calling thread holds it.
template <class Lock> bool isFreeForOthers(Lock& lock)
{
    return std::async(std::launch::async,
                      [&]
                      {
                          if (!lock.try_lock())
                              return false;
                          lock.unlock();
                          return true;
                      })
        .get();
}

} // namespace velto::test
