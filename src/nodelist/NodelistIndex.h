// The compiled nodelist: the configured sources, one record per nodelist entry, and the index file
// `lorvanta.ndl` that keeps both between runs. The records are kept sorted by name (see NodeName.h)
// whenever the index is written or loaded, so look-ups by name can binary-search them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgbase/MsgBase.h"
#include "nodelist/Progress.h"

namespace nodelist {

/// One compiled entry. 48 bytes in the index file (see NodelistIndex.cpp for the layout).
struct TNodeRecord {
    char name[32] = {};   ///< sysop name as written in the list, NUL-padded, unterminated when full
    TFidoAddr addr;
    uint32_t source = 0;  ///< index into TNodelistIndex::sources
    uint32_t offset = 0;  ///< byte offset of the start of the entry's line in that nodelist

    std::string_view Name() const;
    /// Stores `text` cut to 32 bytes (and at a NUL, which a name cannot hold).
    void SetName(std::string_view text);
};

/// One configured nodelist or point list.
struct TNodelistSource {
    std::string name;        ///< as the user entered it; "NAME.*" stands for the newest day number
    TFidoAddr mainAddr;      ///< address state a compile starts with (the boss of a point list)
    uint32_t compiledCrc = 0;  ///< FileCrc when it was compiled (stored in the index)
    uint32_t currentCrc = 0;   ///< FileCrc of the file as it is now (never stored)
};

struct TNodelistIndex {
    std::vector<TNodelistSource> sources;
    std::vector<TNodeRecord> records;
    std::string ndlPath;       ///< the index file
    std::string nodelistPath;  ///< folder of the raw nodelists, with its trailing separator or ""
    /// True while `records` is in name order. A compile appends unsorted; writing sorts.
    bool recordsSorted = true;
};

/// "lorvanta.ndl" in `programDir` ("lorvanta.ndl" alone when the directory is unknown).
std::string IndexFilePath(const std::string& programDir);
/// The spare file beside an index file ("lorvanta.ndl.bak"): the previous index after a write,
/// and the room the next write reuses.
std::string SpareIndexPath(const std::string& indexPath);

/// A source with its current CRC computed from the file its name resolves to now.
TNodelistSource MakeNodelistSource(const TNodelistIndex& index, std::string name, TFidoAddr mainAddr);

/// Sorts the records by CompareNames (stable, so equal names keep their list order).
void SortNodeRecords(TNodelistIndex& index);

enum class TIndexLoadStatus {
    Loaded,        ///< current form: sources and records
    LoadedOldForm, ///< older form: records, sources from the settings
    NoIndexFile,   ///< no file: sources from the settings, no records (not an error)
    UnknownHeader, ///< neither header: nothing loaded
    Damaged,       ///< counts or lengths run past the end of the file: nothing loaded
    ReadError,     ///< the file exists but could not be read: nothing loaded
};
const char* ToString(TIndexLoadStatus status);
inline bool Succeeded(TIndexLoadStatus s)
{
    return s == TIndexLoadStatus::Loaded || s == TIndexLoadStatus::LoadedOldForm ||
           s == TIndexLoadStatus::NoIndexFile;
}

/// Reads the index file at `path` into `index` (its `nodelistPath` must be set: the current CRC of
/// every source is computed from its resolved file). `settingsLists` are the names of [Nodelists]
/// List1..Count; they become the sources (main address 0) when the file is missing or in the older
/// form. Once the file is open `ndlPath` becomes `path` (also for an unknown header or a damaged
/// file, so that the next write replaces it); loaded records are in name order. On every failure
/// sources and records are left as they were. The file itself is never changed.
TIndexLoadStatus LoadIndexFile(TNodelistIndex& index, const std::string& path,
                               const std::vector<std::string>& settingsLists);

enum class TIndexWriteStatus {
    Written,
    Cancelled,    ///< the progress window was closed; the old file is untouched
    CannotWrite,  ///< no path, or the file could not be written; the old file is untouched
};
const char* ToString(TIndexWriteStatus status);

/// Sorts the records and writes sources and records to `index.ndlPath` in the current form,
/// replacing the file atomically. `progress` may be null (the store at exit).
TIndexWriteStatus WriteIndexFile(TNodelistIndex& index, TProgressControl* progress);

/// The store at exit, called by the settings save: writes the index without progress. When the
/// index came from TNodelistLoader, use the loader's overload, which waits for the load first.
inline bool StoreIndexAtExit(TNodelistIndex& index)
{
    return WriteIndexFile(index, nullptr) == TIndexWriteStatus::Written;
}

}  // namespace nodelist
