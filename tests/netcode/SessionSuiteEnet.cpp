/*
 * Runs the session tests over ENet by supplying their transport parameter.
 */
#include "tests/netcode/SessionSuite.h"

namespace nettest {
INSTANTIATE_TEST_SUITE_P(Enet, SessionSuite, ::testing::Values(TransportKind::Enet));
}
