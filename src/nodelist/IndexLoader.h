// The background load of the index file at start-up. The worker thread owns the index until it
// has finished; the look-ups get at it only through Wait() (which blocks until then) or TryIndex()
// (which refuses while the load runs), so nothing ever reads a half-filled index.
//
//   NotStarted --Start()--> Loading --worker done--> Ready
//
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "nodelist/NodelistIndex.h"

namespace nodelist {

class TNodelistLoader {
public:
    enum class State { NotStarted, Loading, Ready };

    TNodelistLoader() = default;
    /// Waits for a running load.
    ~TNodelistLoader();
    TNodelistLoader(const TNodelistLoader&) = delete;
    TNodelistLoader& operator=(const TNodelistLoader&) = delete;

    /// Starts loading `index.ndlPath` into `index` on a worker thread. `index` carries the paths
    /// from the settings (`ndlPath` = IndexFilePath(programDir), `nodelistPath`); `settingsLists`
    /// are the values of [Nodelists] List1..Count. A loader loads once: false, and nothing done,
    /// when it was started before.
    bool Start(TNodelistIndex index, std::vector<std::string> settingsLists);

    State CurrentState() const { return m_state.load(std::memory_order_acquire); }

    /// Blocks until the load has ended and gives the index (empty when never started).
    TNodelistIndex& Wait();
    /// The index once the load has ended (or when it was never started), null while it runs.
    TNodelistIndex* TryIndex();
    /// What the load found; meaningful once the state is Ready.
    TIndexLoadStatus LoadStatus() const { return m_status.load(std::memory_order_acquire); }

private:
    void Join();

    TNodelistIndex m_index;
    std::atomic<TIndexLoadStatus> m_status{TIndexLoadStatus::NoIndexFile};
    std::atomic<State> m_state{State::NotStarted};
    std::thread m_thread;
};

/// The store at exit for the index the loader holds: waits for a load still running, then writes
/// the index to its `ndlPath`.
bool StoreIndexAtExit(TNodelistLoader& loader);

}  // namespace nodelist
