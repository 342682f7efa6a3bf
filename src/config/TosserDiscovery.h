// Finding the tosser of a Linux point that has not told the program where it is: the usual places
// of a husky (HPT) configuration, a squish.cfg and the areas.bbs a crashmail point keeps in the
// home folder. Each configuration found is read the way the area list would read it, without
// opening a base, so that the user can see how many areas it gives before choosing it.
#pragma once

#include <string>
#include <vector>

#include "config/TosserRecords.h"

/// Where to look. Empty members are skipped.
struct TTosserSearchPlaces {
    std::string fidoconfig;  ///< the value of $FIDOCONFIG
    std::string home;        ///< the user's home folder
    std::string etcHusky = "/etc/husky/config";
};

/// One configuration found.
struct TTosserCandidate {
    /// 0..3 as [Tosser] Type stores it; -1 for a file the program cannot read as a tosser
    /// configuration (crashmail.prefs), listed so that the user learns what to do instead.
    int type = -1;
    std::string path;
    std::string place;  ///< where it was found ("$FIDOCONFIG", "~/.husky/config", ...)
    TosserReadStatus status = TosserReadStatus::Read;
    size_t areaCount = 0;  ///< areas the configuration gives (with a base)
};

/// The configurations found at `places`, in this order: $FIDOCONFIG, /etc/husky/config,
/// ~/.husky/config, ~/fido/config (HPT); squish.cfg in ~, ~/squish and ~/fido (Squish); areas.bbs
/// in ~, ~/fido and ~/crashmail (areas.bbs); crashmail.prefs in ~, ~/.crashmail and ~/crashmail
/// (type -1). Only existing files are listed, each once (the first place that names it).
std::vector<TTosserCandidate> FindTosserConfigs(const TTosserSearchPlaces& places, const TTosserReadContext& context);

/// The places of this process: $FIDOCONFIG and $HOME.
TTosserSearchPlaces CurrentTosserSearchPlaces();
