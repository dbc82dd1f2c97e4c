#include "tests/host/support/host_fakes.h"

#include "tests/support/heap_fixture.h"

#include <gtest/gtest.h>

namespace {
// Every host test runs on a freshly initialised collector.
class CollectorEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { twtest::StartCollector(); }
};
::testing::Environment* const collectorEnvironment =
    ::testing::AddGlobalTestEnvironment(new CollectorEnvironment);
}  // namespace
