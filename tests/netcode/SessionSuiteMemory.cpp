/*
 * Runs the session tests over the in-memory network, without sockets.
 */
#include "tests/netcode/SessionSuite.h"

namespace nettest {
INSTANTIATE_TEST_SUITE_P(Memory, SessionSuite, ::testing::Values(TransportKind::Memory));
}
