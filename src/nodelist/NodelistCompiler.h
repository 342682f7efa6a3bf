// Turning raw nodelists and point lists into node records: finding the file a source names,
// its CRC, the one-pass compile of a list, and the whole compile run that the nodelist dialog and
// the command-line tool start (sources in, index file out).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nodelist/NodelistIndex.h"
#include "nodelist/Progress.h"

namespace nodelist {

/// The path of the file a source name stands for. "NAME.*" (everything from the first dot on is
/// ".*") is the existing NAME.nnn with the highest day number nnn from 367 down to 000, looked for
/// first in `nodelistPath`, then relative to the working directory; when none exists, and for every
/// other name, `nodelistPath` + name if that file exists, else the name unchanged. Names are found
/// ignoring letter case; the result is spelt as on disk.
std::string ResolveNodelistName(const std::string& nodelistPath, const std::string& name);

/// CRC-32 (start 0, no final inversion) of every byte of the file; 0 when it cannot be opened or
/// read.
uint32_t FileCrc(const std::string& path);

enum class TCompileStatus {
    Compiled,
    Cancelled,   ///< the progress window was closed
    CannotOpen,  ///< the resolved file could not be opened
    ReadError,   ///< reading failed part way
};
const char* ToString(TCompileStatus status);

/// Appends one record per entry of source `k`'s file, in file order (the records are then no
/// longer sorted). Comments (";") and lines starting with a byte below 32 are skipped, "Boss,"
/// lines set the boss address, Zone/Region/Host/Point lines move the address state. On success
/// the source's compiled and current CRC become the CRC of the bytes just read. On any failure the
/// records appended so far are removed again and the source is unchanged. `progress` may be null.
TCompileStatus CompileNodelist(TNodelistIndex& index, size_t k, TProgressControl* progress);

/// Looks a text of the strings file up by key ("" when missing).
using TStringLookup = std::function<std::string(const char* key)>;

struct TCompileRunResult {
    bool finished = false;  ///< not cancelled: the window was closed with OK
    std::vector<std::string> failedFiles;  ///< resolved names of the sources dropped as unreadable
    bool writeFailed = false;
};

/// The compile run (the body of the compile worker): `sources` become the index's sources, all
/// records are removed, each source is compiled in turn (status COMPILING with its resolved name;
/// a source that cannot be read shows NLCERROR and is dropped), then the index is written
/// (NCLWRITING; NLCERROR_WRITE on failure) and the monitor is finished. When the monitor is closed
/// meanwhile the run stops at the next line or record and the caller should call AbandonCompile.
TCompileRunResult RunCompile(TNodelistIndex& index, std::vector<TNodelistSource> sources,
                             TCompileMonitor& monitor, const TStringLookup& texts);

/// After a cancelled run: deletes the index file and its spare and removes every record, so
/// nothing half-built survives. The sources are kept.
void AbandonCompile(TNodelistIndex& index);

}  // namespace nodelist
