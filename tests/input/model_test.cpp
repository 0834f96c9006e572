// The model matrix of an explanatory table: numbers as they are, factors as treatment
// contrasts with their levels in byte order, a single level as a column of zeros, levels
// that no site of the analysis has dropped.
#include "input/model.h"

#include <gtest/gtest.h>

namespace {

csv_table read_x(const std::string& text) {
  csv_table t;
  csv_fault f;
  csv_options o;
  o.text_cells = true;
  o.missing_allowed = true;
  EXPECT_TRUE(read_csv(text, 0, t, f, o)) << text;
  return t;
}

TEST(code_model, treatment_contrasts_in_byte_order) {
  const csv_table t = read_x("id,e,f,g\nr1,1.5,b,u\nr2,2,B,u\nr3,NA,a,u\nr4,3,b,u\n");
  coded_model m;
  model_fault f;
  // The sites r4, r2, r1 (r3, with its NA, left out): level a has no site left.
  ASSERT_TRUE(code_model(t, {3, 1, 0}, {}, m, f));
  EXPECT_EQ(m.names, (std::vector<std::string>{"e", "fb", "g"}));
  EXPECT_EQ(m.x, (std::vector<double>{3, 2, 1.5, 1, 0, 1, 0, 0, 0}));
  ASSERT_EQ(m.factors.size(), 2u);
  EXPECT_EQ(m.factors[0].levels, (std::vector<std::string>{"B", "b"}));  // bytes: upper case first
  EXPECT_EQ(m.factors[0].dropped, (std::vector<std::string>{"a"}));
  EXPECT_EQ(m.factors[0].level, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(m.one_level, (std::vector<std::string>{"g"}));
  // Every site: the NA is refused with its place.
  ASSERT_FALSE(code_model(t, {0, 1, 2, 3}, {}, m, f));
  EXPECT_EQ(f.kind, model_fault_kind::cell);
  EXPECT_EQ(f.cell.kind, csv_fault_kind::missing_value);
  EXPECT_EQ(f.cell.line, 4);
  EXPECT_EQ(f.cell.column, 2);
  EXPECT_EQ(f.cell.row_name, "r3");
}

TEST(code_model, options_override_the_cells) {
  const csv_table t = read_x("id,e,f\nr1,1,x\nr2,2,y\nr3,1,x\n");
  coded_model m;
  model_fault f;
  ASSERT_TRUE(code_model(t, {0, 1, 2}, {{"e"}, {}}, m, f));
  EXPECT_EQ(m.names, (std::vector<std::string>{"e2", "fy"}));
  ASSERT_FALSE(code_model(t, {0, 1, 2}, {{}, {"f"}}, m, f));
  EXPECT_EQ(f.cell.kind, csv_fault_kind::not_a_number);
  EXPECT_EQ(f.cell.text, "x");
  ASSERT_FALSE(code_model(t, {0, 1, 2}, {{"h"}, {}}, m, f));
  EXPECT_EQ(f.kind, model_fault_kind::unknown_column);
  EXPECT_EQ(f.name, "h");
}

}  // namespace
