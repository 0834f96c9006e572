// --orient when the largest species scores of an axis are equal in magnitude: the first of
// them decides. Two species that are exact opposites give a first axis of scores +s and
// -s to the bit, on both eigenanalysis routes and in either order of the columns.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/batch_support.h"
#include "support/test_support.h"

namespace {

using cells = std::vector<std::vector<std::string>>;

double number(const std::string& s) { return std::strtod(s.c_str(), nullptr); }

}  // namespace

TEST(batch_orient, the_first_of_equal_largest_scores_decides) {
  const std::string tables[] = {"site,a,b\ns1,1,-1\ns2,-1,1\ns3,2,-2\ns4,0,0\n",
                                "site,b,a\ns1,-1,1\ns2,1,-1\ns3,-2,2\ns4,0,0\n"};
  for (const char* route : {"householder", "svd"})
    for (int order = 0; order < 2; ++order) {
      SCOPED_TRACE(std::string(route) + (order == 0 ? " a, b" : " b, a"));
      cells species[2], sites[2];
      for (const bool oriented : {false, true}) {
        std::vector<std::string> args = {"--y", "y.csv", "--eigen", route, "--out", "out", "-q"};
        if (oriented) args.push_back("--orient");
        const batch_result b = run_batch(std::string("orient_tie_") + route, args, {{"y.csv", tables[order]}});
        ASSERT_EQ(b.status, 0) << b.err;
        species[oriented] = csv_cells(read_file(b.dir + "/out/species.csv"));
        sites[oriented] = csv_cells(read_file(b.dir + "/out/sites.csv"));
      }
      const cells& sp = species[1];
      ASSERT_EQ(sp.size(), 3u);
      // A tie to the bit: the same digits, of opposite signs.
      auto digits = [](const std::string& x) { return x.substr(x[0] == '-' ? 1 : 0); };
      ASSERT_EQ(digits(sp[1][1]), digits(sp[2][1]));
      ASSERT_EQ(number(sp[1][1]), -number(sp[2][1]));
      EXPECT_GT(number(sp[1][1]), 0);
      // Where the axis turned, its site scores turned with it.
      const double turn = number(sp[1][1]) == number(species[0][1][1]) ? 1 : -1;
      for (std::size_t i = 1; i < sites[1].size(); ++i)
        EXPECT_EQ(number(sites[1][i][1]), turn * number(sites[0][i][1])) << sites[1][i][0];
    }
}
