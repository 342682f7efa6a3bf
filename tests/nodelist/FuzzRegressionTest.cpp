// Inputs saved from fuzzing the nodelist compiler and the index loader, replayed through the
// fuzzers' own entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"nodelist_compile", fuzzentry::NodelistCompile},
    {"index_load", fuzzentry::IndexLoad},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Nodelist, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
