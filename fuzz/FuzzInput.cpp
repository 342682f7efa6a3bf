// The scratch folder of the file-reading fuzz entries and the packing of seed inputs.

#include "fuzz/FuzzInput.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "fuzz/FuzzEntries.h"

namespace fuzzentry {

ScratchDir& ScratchDir::Get()
{
    static ScratchDir dir;
    return dir;
}

ScratchDir::ScratchDir()
{
    std::error_code ec;
    std::string tmpl = (std::filesystem::temp_directory_path(ec) / "lv-fuzz-XXXXXX").string();
    if (!mkdtemp(tmpl.data()))
        std::abort();  // nothing can be fuzzed without a folder to write into
    m_path = tmpl;
}

ScratchDir::~ScratchDir()
{
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

void ScratchDir::Reset()
{
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
        std::filesystem::remove_all(entry.path(), ec);
}

void ScratchDir::Write(std::string_view name, std::string_view data) const
{
    std::string path = File(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        std::abort();
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size())
        std::abort();
    std::fclose(f);
}

std::vector<std::string> SavedInputs(const std::string& folder)
{
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.is_regular_file(ec))
            files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

std::string PackParts(const std::vector<std::string>& parts)
{
    std::string out;
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k + 1 < parts.size()) {
            uint32_t n = uint32_t(parts[k].size());
            for (int i = 0; i < 4; ++i)
                out.push_back(char((n >> (8 * i)) & 0xFF));
        }
        out += parts[k];
    }
    return out;
}

}  // namespace fuzzentry
