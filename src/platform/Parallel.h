// Work shared with helper threads without ever waiting for one of them to start.
#pragma once

#include <cstddef>
#include <functional>

namespace platform {

/// Runs task(i) once for every i in [0, count) and returns when all of them are done. The calling
/// thread works through the tasks itself; helper threads (started on first use and kept) take
/// tasks that are still waiting when they come. A helper that is late, as the idle processors of
/// a virtual machine often are to wake, finds nothing left and the caller never waits for it: the
/// worst case is the time of doing everything on the calling thread. While one call runs, another
/// from a second thread is done on that thread alone. `task` must not throw.
void RunShared(size_t count, const std::function<void(size_t)>& task);

/// The processors this process may run on: its affinity mask (taskset, a container's cpuset),
/// which may be fewer than the machine has.
unsigned UsableProcessors();

/// Starts up to `most` threads, never more than the usable processors less one, that run `serve`
/// for the life of the process (they are detached); returns how many could be started. The
/// threads should sleep while they have nothing to do.
unsigned StartHelperThreads(unsigned most, const std::function<void()>& serve);

}  // namespace platform
