// The start-up load of the index file on its own thread.

#include "nodelist/IndexLoader.h"

#include <system_error>

namespace nodelist {

TNodelistLoader::~TNodelistLoader() { Join(); }

bool TNodelistLoader::Start(TNodelistIndex index, std::vector<std::string> settingsLists)
{
    if (CurrentState() != State::NotStarted)
        return false;
    m_index = std::move(index);
    m_state.store(State::Loading, std::memory_order_release);
    auto load = [this, lists = std::move(settingsLists)] {
        std::string path = m_index.ndlPath;
        m_status.store(LoadIndexFile(m_index, path, lists), std::memory_order_release);
        m_state.store(State::Ready, std::memory_order_release);
    };
    try {
        m_thread = std::thread(load);
    } catch (const std::system_error&) {
        load();  // no thread to be had: load here, which only makes the start slower
    }
    return true;
}

void TNodelistLoader::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

TNodelistIndex& TNodelistLoader::Wait()
{
    Join();
    return m_index;
}

TNodelistIndex* TNodelistLoader::TryIndex()
{
    if (CurrentState() == State::Loading)
        return nullptr;
    Join();
    return &m_index;
}

bool StoreIndexAtExit(TNodelistLoader& loader) { return StoreIndexAtExit(loader.Wait()); }

}  // namespace nodelist
