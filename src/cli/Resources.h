// The files the program ships (the strings file and the six standard templates), compiled into
// the tool from res/.
#pragma once

#include <string_view>
#include <vector>

namespace cli {

struct TResourceFile {
    std::string_view name;  ///< "lorvanta.str", "new.tpl" ...
    std::string_view bytes;
};

const std::vector<TResourceFile>& ShippedFiles();

}  // namespace cli
