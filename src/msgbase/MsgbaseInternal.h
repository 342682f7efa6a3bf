// What the format files of the message base layer share and the rest of the program must not see:
// the live-handle registry, the error helper and the open functions of the three formats.
#pragma once

#include <cerrno>
#include <vector>

#include "msgbase/MsgBase.h"

/// Records a failure at the place it is detected. In debug builds with LV_MSGBASE_TRACE set in the
/// environment, the code, file and line go to stderr, so "which check rejected this base?" has an
/// answer.
/// A write failure (error 4) keeps errno as the system's reason; other codes keep none.
void MbFail(uint16_t code, const char* file, int line);
/// As MbFail, keeping `sysError` (an errno value) as the system's reason.
void MbFailSys(uint16_t code, int sysError, const char* file, int line);
#define MB_FAIL(code) MbFail((code), __FILE__, __LINE__)
#define MB_FAIL_SYS(code, sysError) MbFailSys((code), (sysError), __FILE__, __LINE__)

/// Whether an errno from opening a file for writing means "this file may only be read" (the
/// permissions, read-only media), so that the base is opened for reading instead.
inline bool MbWritingRefused(int sysError) { return sysError == EACCES || sysError == EPERM || sysError == EROFS; }
inline void MbOk() { MbLastError = MB_OK; }

// Live handles. A handle is checked against this registry before it is dereferenced, so a stale
// pointer (a message whose area was closed) is rejected with error 1 instead of being read.
void MbRegisterArea(MbArea* area);
void MbUnregisterArea(MbArea* area);
void MbRegisterMessage(MbMessage* msg);
void MbUnregisterMessage(MbMessage* msg);
bool MbAreaIsLive(const MbArea* area);
bool MbMessageIsLive(const MbMessage* msg);

// The formats' open functions; MbOpenArea dispatches on the flags.
MbArea* MsgDirOpenArea(const char* path, uint16_t mode, uint16_t flags);
MbArea* JamOpenArea(const char* path, uint16_t mode, uint16_t flags);
MbArea* SquishOpenArea(const char* path, uint16_t mode, uint16_t flags);
// The receiver keys of every message, in position order, from the format's own index (see
// MbReceiverKeys); false with MbLastError set when the index cannot be read.
bool JamReceiverKeys(MbArea* area, std::vector<uint32_t>& keys);
bool SquishReceiverKeys(MbArea* area, std::vector<uint32_t>& keys);
/// Closes every Squish area still open (the exit hook of MbStartup).
void SquishCloseAll();
