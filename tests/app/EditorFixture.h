// A point setup for the editor tests: the shipped templates and strings, and areas of all three
// base kinds to reply in and to copy into, each with its own address (AKA), built in a temporary
// folder through the core's own area objects.
#pragma once

#include <string>

#include "TempDir.h"
#include "msgbase/MsgBase.h"

struct TEditorFixture {
    static constexpr const char* kUser = "Test User";
    static constexpr TFidoAddr kMainAka{2, 5020, 1, 5};
    static constexpr TFidoAddr kOtherAka{2, 463, 77, 1};

    /// Areas, each holding one message to answer (but the copy targets, which are empty):
    ///  SU.GENERAL  Squish echomail at the main AKA, from "Алексей Петров" (2:5020/7);
    ///  RU.JAM      JAM echomail at the other AKA, from "Bob Smith" (2:463/5);
    ///  NETMAIL     *.msg netmail, from "Carol" at 2:463/5 to the user;
    ///  RU.COPY.JAM, RU.COPY.SQ  empty JAM and Squish echomail, for copies.
    /// With `bigBody` the message of SU.GENERAL has a body of about that many bytes; `extraIni`
    /// is appended to lorvanta.ini.
    explicit TEditorFixture(size_t bigBody = 0, const std::string& extraIni = {});

    std::string Dir() const { return m_dir.Path(); }
    std::string Ini() const { return m_dir.File("lorvanta.ini"); }
    std::string Path(const std::string& name) const { return m_dir.File(name); }

    /// The text of the message each area holds (as stored, CP866), the first line quoted.
    static const char* const kParentBody;

private:
    testsupport::TempDir m_dir;
};
