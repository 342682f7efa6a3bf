// The export of messages into a text file: each message rendered through the export template,
// in the Windows code page, with CR LF line ends, one after another. The program's export runs it
// on a worker thread over an open stream; it stops at the first write error and says so, so a
// full disk never leaves a short file that looks complete.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "compose/ComposeEnv.h"

class TEchoArea;
class TEchoMessage;

/// The text one message adds to the export file: RenderExport with every line ending in CR LF
/// (the stored lines end in a bare CR), followed by CR LF.
std::string ExportFileText(const TEchoMessage& message, const TComposeEnv& env);

struct TFileExportResult {
    enum class Status {
        Done,
        Stopped,      ///< the user stopped; what was written stays
        WriteFailed,  ///< a write failed (`error` is the errno); the file holds `written` messages at most
    };
    Status status = Status::Done;
    size_t written = 0;  ///< messages written completely
    int error = 0;
};

/// Writes messages `numbers` (1-based) of `area` into `out`, calling `progress` with 100·k/s
/// before the k-th of s messages and polling `stopRequested` before each. Messages that cannot
/// be read are skipped. Every message is flushed before the next, so a write error is noticed
/// at the message it hit. `out` stays open; the caller closes it and must check that close too.
TFileExportResult ExportToFile(std::FILE* out, TEchoArea& area, const std::vector<uint32_t>& numbers,
                               const TComposeEnv& env, const std::function<void(int)>& progress,
                               const std::function<bool()>& stopRequested);
