// Inputs saved from fuzzing the tosser configuration readers, replayed through the fuzzers' own entry points: each must
// run to its end under the sanitizers. A new finding is added as a file in
// tests/fixtures/fuzz/<target>/ and replays here from then on.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fuzz/FuzzEntries.h"
#include "support/TempDir.h"

namespace {

struct Target {
    const char* name;
    fuzzentry::Entry entry;
};

const Target kTargets[] = {
    {"squish_config", fuzzentry::SquishConfig},
    {"hpt_config", fuzzentry::HptConfig},
    {"areas_bbs", fuzzentry::AreasBbs},
    {"fastecho_config", fuzzentry::FastechoConfig},
};

void PrintTo(const Target& t, std::ostream* os)
{
    *os << t.name;
}

class FuzzRegression : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzRegression, SavedInputsRunThrough)
{
    auto files = fuzzentry::SavedInputs(std::string(LV_FIXTURES) + "/fuzz/" + GetParam().name);
    ASSERT_FALSE(files.empty()) << "no saved inputs for " << GetParam().name;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string bytes = testsupport::ReadFileBytes(file);
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Config, FuzzRegression, ::testing::ValuesIn(kTargets),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
