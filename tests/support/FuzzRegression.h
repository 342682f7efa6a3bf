// The replay of inputs saved from fuzzing, shared by every layer's regression test: each file in
// tests/fixtures/fuzz/<target>/ runs through the fuzzer's own entry point and must run to its end
// under the sanitizers. A new finding is added there as a file and replays from then on.
// A layer's test lists its targets and instantiates FuzzRegression over them.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "fuzz/FuzzEntries.h"
#include "support/TempDir.h"

namespace testsupport {

struct FuzzTarget {
    const char* name;  ///< the folder under tests/fixtures/fuzz/
    fuzzentry::Entry entry;
};

inline void PrintTo(const FuzzTarget& t, std::ostream* os) { *os << t.name; }

inline std::string FuzzTargetName(const ::testing::TestParamInfo<FuzzTarget>& info) { return info.param.name; }

class FuzzRegression : public ::testing::TestWithParam<FuzzTarget> {};

TEST_P(FuzzRegression, SavedInputsRunThrough)
{
    auto files = fuzzentry::SavedInputs(std::string(LV_FIXTURES) + "/fuzz/" + GetParam().name);
    ASSERT_FALSE(files.empty()) << "no saved inputs for " << GetParam().name;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        std::string bytes = ReadFileBytes(file);
        EXPECT_EQ(GetParam().entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), 0);
    }
}

}  // namespace testsupport
