// The program's log goes with a failed test's output: a failure seen once on a loaded machine can
// then be read afterwards.
#include "MainRoad.h"

#include <gtest/gtest.h>

namespace {

const bool installed = [] {
    MainRoad::testFailed() = [] { return ::testing::Test::HasFailure(); };
    return true;
}();

} // namespace
