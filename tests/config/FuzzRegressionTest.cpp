// Inputs saved from fuzzing the tosser configuration readers, replayed through the fuzzers' own
// entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"squish_config", fuzzentry::SquishConfig},
    {"hpt_config", fuzzentry::HptConfig},
    {"areas_bbs", fuzzentry::AreasBbs},
    {"fastecho_config", fuzzentry::FastechoConfig},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Config, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
