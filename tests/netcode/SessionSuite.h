#pragma once
// The session suite runs over either transport (SessionSuiteMemory.cpp, SessionSuiteEnet.cpp).
#include <gtest/gtest.h>

#include "tests/netcode/NetHarness.h"

namespace nettest {

class SessionSuite : public ::testing::TestWithParam<TransportKind> {};

}  // namespace nettest
