// Looking for the tosser's configuration.

#include "config/TosserDiscovery.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "config/TosserConfig.h"
#include "platform/File.h"

namespace {

struct TPlace {
    int type;
    const char* dir;  ///< under the home folder ("" = the home folder itself)
    const char* name;
};

// Searched in this order after $FIDOCONFIG and /etc/husky/config.
constexpr TPlace kHomePlaces[] = {
    {int(TosserType::Hpt), ".husky", "config"},
    {int(TosserType::Hpt), "fido", "config"},
    {int(TosserType::Squish), "", "squish.cfg"},
    {int(TosserType::Squish), "squish", "squish.cfg"},
    {int(TosserType::Squish), "fido", "squish.cfg"},
    {int(TosserType::AreasBbs), "", "areas.bbs"},
    {int(TosserType::AreasBbs), "fido", "areas.bbs"},
    {int(TosserType::AreasBbs), "crashmail", "areas.bbs"},
    {-1, "", "crashmail.prefs"},
    {-1, ".crashmail", "crashmail.prefs"},
    {-1, "crashmail", "crashmail.prefs"},
};

std::string Canonical(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
    return ec ? path : p.string();
}

}  // namespace

std::vector<TTosserCandidate> FindTosserConfigs(const TTosserSearchPlaces& places, const TTosserReadContext& context)
{
    std::vector<TTosserCandidate> found;
    std::vector<std::string> seen;
    const auto consider = [&](int type, const std::string& path, std::string place) {
        if (path.empty())
            return;
        const std::string resolved = platform::ResolvePath(path);
        if (!platform::FileExists(resolved))
            return;
        const std::string key = Canonical(resolved);
        for (const std::string& s : seen)
            if (s == key)
                return;
        seen.push_back(key);
        TTosserCandidate c;
        c.type = type;
        c.path = resolved;
        c.place = std::move(place);
        if (type >= 0) {
            TTosserReadResult r = ReadTosserAreas(resolved, type, context);
            c.status = r.status;
            c.areaCount = r.areas.size();
        }
        found.push_back(std::move(c));
    };

    consider(int(TosserType::Hpt), places.fidoconfig, "$FIDOCONFIG");
    consider(int(TosserType::Hpt), places.etcHusky, places.etcHusky);
    if (!places.home.empty()) {
        for (const TPlace& p : kHomePlaces) {
            const std::string dir = *p.dir ? platform::JoinPath(places.home, p.dir) : places.home;
            const std::string shown = std::string("~/") + (*p.dir ? std::string(p.dir) + "/" : std::string()) + p.name;
            consider(p.type, platform::JoinPath(dir, p.name), shown);
        }
    }
    return found;
}

TTosserSearchPlaces CurrentTosserSearchPlaces()
{
    TTosserSearchPlaces places;
    if (const char* v = std::getenv("FIDOCONFIG"))
        places.fidoconfig = v;
    if (const char* v = std::getenv("HOME"))
        places.home = v;
    return places;
}
