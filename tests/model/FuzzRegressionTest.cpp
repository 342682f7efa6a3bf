// Inputs saved from fuzzing the message model (saving and reading back, headers rewritten in
// place, JAM last-read records), replayed through the fuzzers' own entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"message_save", fuzzentry::MessageSave},
    {"jam_area", fuzzentry::JamArea},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Model, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
