// Inputs saved from fuzzing the pattern compiler and matcher, replayed through the fuzzers' own
// entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"pattern", fuzzentry::Pattern},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Textedit, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
