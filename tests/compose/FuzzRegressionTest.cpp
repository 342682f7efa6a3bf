// Inputs saved from fuzzing the template expander and quoting, replayed through the fuzzers'
// own entry points.

#include "support/FuzzRegression.h"

namespace {

const testsupport::FuzzTarget kTargets[] = {
    {"template", fuzzentry::Template},
    {"quote_text", fuzzentry::QuoteText},
};

}  // namespace

using testsupport::FuzzRegression;

INSTANTIATE_TEST_SUITE_P(Compose, FuzzRegression, ::testing::ValuesIn(kTargets), testsupport::FuzzTargetName);
