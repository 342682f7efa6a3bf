// What the tests of the message bases share: a header builder, writing and reading a message
// whole, and the byte images of a base's files for the check that a failed write changed nothing.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "msgbase/MsgBase.h"

namespace testsupport {

/// A local message from `from` to `to` about `subject`, written 5 Feb 2002 13:04:08 (the stamp
/// only: no addresses, no date text; a test adds what its format or case needs).
MbHeader MakeHeader(std::string_view from, std::string_view to, std::string_view subject);

/// Field by field: everything MbHeader carries.
bool SameHeader(const MbHeader& a, const MbHeader& b);

/// Opens a new message and writes it whole: the number it got (the count after the write), or 0. MbLastError is the write's
/// (or the open's) outcome, not the close's.
uint32_t AddMessage(MbArea* area, const MbHeader& header, std::string_view text, std::string_view ctrl = {});

/// Deletes message `number` under the base lock taken for it; MbLastError is the first failure's.
bool DeleteUnderLock(MbArea* area, uint32_t number);

/// A message as read back whole.
struct StoredMessage {
    MbHeader header;
    std::string text;
    std::string ctrl;
    /// The bytes the reader left right after each piece in a buffer filled with 0xEE: a format
    /// that ends its pieces with a NUL leaves 0 there.
    char afterText = '\xEE';
    char afterCtrl = '\xEE';
};

/// Reads message `number` whole in one call. False when it cannot be opened or read.
bool ReadStored(MbArea* area, uint32_t number, StoredMessage& out);

/// The bytes of a base's files: for JAM and Squish every file named after the base (the base
/// name and an extension, any case), for a *.msg folder every file in it.
class BaseFiles {
public:
    static BaseFiles Of(const std::string& basePath);
    friend bool operator==(const BaseFiles&, const BaseFiles&) = default;
    /// The bytes of the file whose name ends in `extension` (any case, ".jdx"); "" when none does.
    std::string File(std::string_view extension) const;
    /// The files that differ between the two, one name a line; "" when none.
    std::string Differences(const BaseFiles& other) const;

private:
    std::map<std::string, std::string> m_files;  // name -> bytes
};

}  // namespace testsupport
