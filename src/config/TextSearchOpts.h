// The editor's find and replace options, remembered in the settings file from one run to the next.
// The search itself lives in the text-editing layer, which receives these values as parameters.
#pragma once

#include <string>
#include <string_view>

#include "platform/ProfileFile.h"

/// Find options: keys UseRegexp, CaseSense (0/1) and Text of one section.
class TTextSearchOpts {
public:
    /// Reads the fields from `section`; missing keys give false, false and "".
    virtual void Load(const platform::ProfileFile& file, std::string_view section);
    /// Writes UseRegexp, CaseSense and Text into `section`.
    virtual void Save(platform::ProfileFile& file, std::string_view section) const;
    virtual ~TTextSearchOpts() = default;

    bool useRegexp = false;
    bool caseSense = false;
    std::string text;
};

/// Replace options: the find options plus the key Replace of the same section.
class TTextReplOpts : public TTextSearchOpts {
public:
    void Load(const platform::ProfileFile& file, std::string_view section) override;
    void Save(platform::ProfileFile& file, std::string_view section) const override;

    std::string replacement;
};
