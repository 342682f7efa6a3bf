// A small point setup for the window tests: lorvanta.ini, an HPT configuration and three areas
// with a handful of messages (a Squish echo area, an empty JAM echo area and a *.msg netmail
// area), built in a temporary folder through the core's own area objects.
#pragma once

#include <string>

#include "TempDir.h"
#include "msgbase/MsgBase.h"

struct TAppFixture {
    /// The user of the setup.
    static constexpr const char* kUser = "Test User";
    static constexpr TFidoAddr kAddress{2, 5020, 1, 5};

    /// Messages of SU.GENERAL, by number:
    ///  1 from "Alice" to "All", 1023 body bytes, answered by 2;
    ///  2 from the user to "Alice", 1536 body bytes, a reply to 1;
    ///  3 from "Carol" at 2:5020/2 to the user, asking for a return receipt;
    ///  4 from "Dave": kludges, a CP866 line, a KOI8-R line and a SEEN-BY tail.
    static constexpr int kGeneralCount = 4;

    /// Writes the setup. `extraIni` is appended to lorvanta.ini; with `lastRead` >= 0 the user's
    /// mark in SU.GENERAL names message lastRead + 1; `cool` is the flat look's switch.
    explicit TAppFixture(const std::string& extraIni = {}, int lastRead = -1, bool cool = false);

    std::string Dir() const { return m_dir.Path(); }
    std::string Ini() const { return m_dir.File("lorvanta.ini"); }
    std::string GeneralBase() const { return m_dir.File("bases/sugeneral"); }

private:
    testsupport::TempDir m_dir;
};
