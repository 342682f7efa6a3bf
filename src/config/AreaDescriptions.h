// Area descriptions: a list of (tag, description) pairs read from the user's descriptions file,
// and the background fill that gives every area without a description of its own the one the list
// holds for its tag (or the tag itself).
//
// The fill never touches the area list from its thread. It works on a copy of the tags taken when
// it starts and hands its results back; the owning (user-interface) thread applies them with
// Apply. Rebuilding or freeing the area list first stops a fill that is still running and waits
// for it, and drops its results, so the list and the thread never overlap.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "config/Settings.h"

using TAreaDescrList = std::vector<std::pair<std::string, std::string>>;

/// Longest line of a descriptions file; the rest of a longer line is dropped.
constexpr size_t kMaxDescrLineLength = 254;

/// The pairs of a descriptions file, sorted by tag ignoring case. Only lines that begin with three
/// spaces, a comma and a space count: the tag runs from there to the next comma (a line without it
/// is skipped), the description is the rest with leading blanks, tabs, CR and LF skipped. Lines
/// are converted to the Windows code page. A missing or unreadable file gives an empty list.
TAreaDescrList ReadAreaDescriptionsFile(const std::string& path);

/// Fills settings.areaDescrs from settings.areaDescrsPath (empty path: an empty list).
void ReadAreaDescriptions(TSettings& settings);

/// The description of `tag` in the sorted list (binary search ignoring case), or null.
const std::string* FindAreaDescription(const TAreaDescrList& descrs, const std::string& tag);

/// The thread body: for each tag, the list's description of it, or the tag itself when the list
/// has none. Stops early (returning what it has) once `cancel` is set.
std::vector<std::string> FillAreaDescriptions(const std::vector<std::string>& tags,
                                              const TAreaDescrList& descrs,
                                              const std::atomic<bool>* cancel = nullptr);

/// One background description fill over the areas of a settings record.
class TAreaDescriptionFill {
public:
    TAreaDescriptionFill() = default;
    /// Stops and waits for a fill still running.
    ~TAreaDescriptionFill();
    TAreaDescriptionFill(const TAreaDescriptionFill&) = delete;
    TAreaDescriptionFill& operator=(const TAreaDescriptionFill&) = delete;

    /// Stops any earlier fill, then starts one for the areas of `settings` that have no
    /// description, from copies of their tags and of settings.areaDescrs.
    void Start(const TSettings& settings);
    /// Stops a running fill, waits for its thread and drops its results.
    void Stop();
    /// True once the started fill has computed everything (false when none was started).
    bool Finished() const { return m_finished.load(std::memory_order_acquire); }
    /// Waits for the fill to finish (it is not stopped).
    void Wait();
    /// On the owning thread, once Finished: gives each area of the fill its description, when it
    /// is still in `settings` and still has none. Returns the number of areas changed; 0 while
    /// the fill runs or when there is nothing to apply. The results are used once.
    size_t Apply(TSettings& settings);

private:
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_finished{false};
    std::vector<const TEchoArea*> m_areas;  // the areas the fill is for, by identity
    std::vector<std::string> m_tags;
    TAreaDescrList m_descrs;
    std::vector<std::string> m_results;     // written by the thread, read after m_finished
};

/// The fill that the settings load and the rescan commands use.
TAreaDescriptionFill& GlobalDescriptionFill();
