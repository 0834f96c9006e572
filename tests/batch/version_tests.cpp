// One version number for every program: the one the build sets from the top
// CMakeLists.txt, in each --version and in summary.json.
#include <gtest/gtest.h>

#include <string>

#include "batch/batch_support.h"
#include "support/run_program.h"

TEST(version, every_program_shows_the_build_version) {
  const std::string version = CANORDO_VERSION;
  ASSERT_FALSE(version.empty());
  const batch_result batch = run_batch("version", {"--version"}, {});
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(batch.out, "canordo-batch " + version + "\n");
  for (const char* program : {"canordo", "canordo-small"}) {
    const run_result r = run_program("version", "", {}, "", program, true, "--version");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.screen.rfind(std::string(program) + " " + version + " (capacity ", 0), 0u) << r.screen;
  }
}
