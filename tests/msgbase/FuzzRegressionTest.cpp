// Inputs saved from fuzzing the message bases, the kludge parser and the date parser, replayed
// through the fuzzers' own entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"jam_base", fuzzentry::JamBase},
    {"squish_base", fuzzentry::SquishBase},
    {"msg_dir", fuzzentry::MsgDir},
    {"control_text", fuzzentry::ControlText},
    {"date_text", fuzzentry::DateText},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Msgbase, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
