/*
 * Runs the TextContract tests against FakeDesktop; the row's factory builds a fresh rig per call.
 */
#include "RowName.h"
#include "tests/contract/TextContract.h"
#include "tests/textaccess/FakeDesktop.h"

INSTANTIATE_TEST_SUITE_P(Fake, TextContract,
                         ::testing::Values(RigRow{"fake", [] { return std::make_unique<FakeDesktop>(); }}),
                         RowName());
