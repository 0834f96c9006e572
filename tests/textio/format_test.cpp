#include "textio/format.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

std::string text_line_of(std::initializer_list<item> items) {
  std::string out;
  format_text_line(out, items);
  return out;
}

std::string fixed_of(std::initializer_list<lay> layout, std::initializer_list<value> values) {
  std::string out;
  format_fixed(out, layout, values);
  return out;
}

// The r x c matrix whose element (i, j) is i + j / 100, stored with leading dimension ld.
std::string matrix_of(int r, int c, int ld) {
  std::vector<double> a(static_cast<std::size_t>(ld) * (c > 0 ? c : 1), -1.0);
  for (int j = 1; j <= c; ++j)
    for (int i = 1; i <= r; ++i) a[static_cast<std::size_t>((j - 1) * ld + (i - 1))] = i + j / 100.0;
  std::string out;
  format_matrix(out, a.data(), r, c, ld);
  return out;
}

const std::string name79 = "report-file-name" + std::string(63, 'x');

TEST(int_field, right_aligned_or_asterisks) {
  const struct {
    long long v;
    int w;
    const char* want;
  } cases[] = {
      {0, 3, "  0"},         {-5, 3, " -5"},          {999, 3, "999"},
      {-99, 3, "-99"},       {1000, 3, "***"},        {-100, 3, "***"},
      {7, 6, "     7"},      {123456, 6, "123456"},   {-12345, 6, "-12345"},
      {1234567, 6, "******"}, {-123456, 6, "******"}, {INT_MIN, 6, "******"},
      {INT_MIN, 11, "-2147483648"},
  };
  for (const auto& c : cases) EXPECT_EQ(int_field(c.v, c.w), c.want) << "value " << c.v;
}

TEST(decimal_field, width_10_with_5_decimals) {
  const struct {
    double v;
    const char* want;
  } cases[] = {
      {0.5, "   0.50000"},
      {-0.25, "  -0.25000"},
      {1234.5, "1234.50000"},
      {0.0, "   0.00000"},
      {-0.0, "   0.00000"},
      {-0.000001, "   0.00000"},
      {-0.0000049, "   0.00000"},
      {-0.000005, "  -0.00001"},  // the double lies just above the tie
      {9999.99999, "9999.99999"},
      {9999.999996, "**********"},  // rounds to 10000.00000
      {10000, "**********"},
      {-999.99999, "-999.99999"},
      {-999.999994, "-999.99999"},
      {-999.999995, "**********"},  // rounds to -1000.00000
      {-1000, "**********"},
      {1e300, "**********"},
      // exact ties go to the even digit
      {0.015625, "   0.01562"},
      {0.046875, "   0.04688"},
      {-0.078125, "  -0.07812"},
      // rounded from the exact binary value, not from a shorter decimal form
      {1.000005, "   1.00001"},    // 1.00000500000000003...
      {0.123455, "   0.12345"},    // 0.12345499999999999...
      {1234.567895, "1234.56789"},  // 1234.56789499999990...
  };
  for (const auto& c : cases) EXPECT_EQ(decimal_field(c.v, 10, 5), c.want) << "value " << c.v;
}

TEST(text_field, first_characters_or_right_aligned) {
  const struct {
    const char* s;
    int w;
    const char* want;
  } cases[] = {
      {"abc", 5, "  abc"}, {"abcdef", 3, "abc"}, {"", 3, "   "},
      {" ab ", 4, " ab "}, {" ab ", 6, "   ab "},
  };
  for (const auto& c : cases) EXPECT_EQ(text_field(c.s, c.w), c.want) << "text '" << c.s << "'";
  EXPECT_EQ(text_field(name79, 30), name79.substr(0, 30));
}

TEST(text_line, joins_items_after_one_blank) {
  EXPECT_EQ(text_line_of({}), "\n");
  EXPECT_EQ(text_line_of({""}), " \n");
  EXPECT_EQ(text_line_of({"Data file?"}), " Data file?\n");
  EXPECT_EQ(text_line_of({"  (1) Francais"}), "   (1) Francais\n");
  EXPECT_EQ(text_line_of({"Ordination lineaire et analyse ", "canonique"}),
            " Ordination lineaire et analyse canonique\n");
  EXPECT_EQ(text_line_of({"trailing  ", "x"}), " trailing  x\n");
  // The integer gets its own blank after the text's.
  EXPECT_EQ(text_line_of({"Variance = 0 for ", "variable X no. ", 3}),
            " Variance = 0 for variable X no.  3\n");
  EXPECT_EQ(text_line_of({5}), " 5\n");
  EXPECT_EQ(text_line_of({-12, 0}), " -12 0\n");
  EXPECT_EQ(text_line_of({3, "abc"}), " 3abc\n");
  EXPECT_EQ(text_line_of({INT_MIN}), " -2147483648\n");
}

TEST(text_line, breaks_before_the_80th_column) {
  const std::string a40(40, 'a'), b38(38, 'b'), b39(39, 'b'), c77(77, 'c');
  // " " + 40 + 38 = 79 characters: one line.
  EXPECT_EQ(text_line_of({a40, b38}), " " + a40 + b38 + "\n");
  // 41 + 39 = 80: the second text goes to a line of its own, after a blank.
  EXPECT_EQ(text_line_of({a40, b39}), " " + a40 + "\n " + b39 + "\n");
  // The first text of a line is never moved, however long.
  EXPECT_EQ(text_line_of({std::string(100, 'z')}), " " + std::string(100, 'z') + "\n");
  // The echo of a report file name: the short text, then the name on its own line.
  EXPECT_EQ(text_line_of({"Output file: ", name79}), " Output file: \n " + name79 + "\n");
  EXPECT_EQ(text_line_of({"Fichier de sortie: ", name79}),
            " Fichier de sortie: \n " + name79 + "\n");
  // Integers: only the digits count. 78 + 1 digit = 79 stays on the line (80
  // characters with the blank); 78 + 2 digits = 80 breaks.
  EXPECT_EQ(text_line_of({c77, 7}), " " + c77 + " 7\n");
  EXPECT_EQ(text_line_of({c77, -7}), " " + c77 + " -7\n");
  EXPECT_EQ(text_line_of({c77, 42}), " " + c77 + "\n 42\n");
  EXPECT_EQ(text_line_of({c77, -42}), " " + c77 + "\n -42\n");
  // A text after a broken line starts the new line with its blank again.
  EXPECT_EQ(text_line_of({a40, b39, "z"}), " " + a40 + "\n " + b39 + "z\n");
}

TEST(fixed_line, literals_breaks_and_skips) {
  EXPECT_EQ(fixed_of({lit(" Matrice Y trop grande.")}, {}), " Matrice Y trop grande.\n");
  EXPECT_EQ(fixed_of({lit(" a"), lit("b ")}, {}), " ab \n");
  EXPECT_EQ(fixed_of({nl(), lit(" a")}, {}), "\n a\n");
  EXPECT_EQ(fixed_of({lit(" a"), nl()}, {}), " a\n\n");
  EXPECT_EQ(fixed_of({nl(), lit(" a"), nl()}, {}), "\n a\n\n");
  EXPECT_EQ(fixed_of({lit(" a"), nl(), nl(), lit(" b")}, {}), " a\n\n b\n");
  EXPECT_EQ(fixed_of({skip1(), lit("a")}, {}), " a\n");
  EXPECT_EQ(fixed_of({skip1(), skip1(), ifield(3)}, {7}), "    7\n");
  EXPECT_EQ(fixed_of({lit("a"), skip1(), ifield(3)}, {7}), "a   7\n");
}

TEST(fixed_line, value_fields) {
  EXPECT_EQ(fixed_of({lit(" Maximum number of canonical eigenvalues ="), ifield(3)}, {3}),
            " Maximum number of canonical eigenvalues =  3\n");
  EXPECT_EQ(fixed_of({lit(" n ="), ifield(3)}, {1000}), " n =***\n");
  EXPECT_EQ(fixed_of({ifield(6), lit(" objects")}, {-12345}), "-12345 objects\n");
  EXPECT_EQ(fixed_of({dfield(10, 5), dfield(10, 5)}, {0.5, -0.25}), "   0.50000  -0.25000\n");
  EXPECT_EQ(fixed_of({tfield(5), lit("|")}, {"ab"}), "   ab|\n");
  // The echo of the data file: the name field shows the first 30 of 79 characters.
  EXPECT_EQ(fixed_of({nl(), lit(" Input file: "), tfield(30), nl(), ifield(6), lit(" objects"),
                      nl(), ifield(6), lit(" response variables (matrix Y)"), nl(), ifield(6),
                      lit(" explanatory variables (matrix X)")},
                     {name79, 20, 5, 2}),
            "\n Input file: " + name79.substr(0, 30) +
                "\n    20 objects"
                "\n     5 response variables (matrix Y)"
                "\n     2 explanatory variables (matrix X)\n");
}

TEST(fixed_line, stops_at_the_next_field_when_values_run_out) {
  EXPECT_EQ(fixed_of({lit("x"), ifield(3)}, {}), "x\n");
  EXPECT_EQ(fixed_of({ifield(3), lit(" a"), ifield(3), lit(" b")}, {1}), "  1 a\n");
  // Literals and line breaks up to the next field are still written.
  EXPECT_EQ(fixed_of({ifield(3), lit(" objects"), nl(), ifield(3), lit(" vars")}, {5}),
            "  5 objects\n\n");
  EXPECT_EQ(fixed_of({ifield(3), nl(), lit(" end")}, {5}), "  5\n end\n");
  // A skip in front of a field that is not reached writes nothing: no values, empty line.
  EXPECT_EQ(fixed_of({skip1(), dfield(10, 5), dfield(10, 5)}, {}), "\n");
}

TEST(fixed_line, restarts_the_layout_while_values_remain) {
  EXPECT_EQ(fixed_of({lit("v="), ifield(3)}, {1, 2, 3}), "v=  1\nv=  2\nv=  3\n");
  EXPECT_EQ(fixed_of({ifield(2), ifield(2)}, {1, 2, 3}), " 1 2\n 3\n");
  EXPECT_EQ(fixed_of({ifield(2), lit(" |"), ifield(2), lit(" |")}, {1, 2, 3}),
            " 1 | 2 |\n 3 |\n");
  EXPECT_EQ(fixed_of({nl(), lit("a"), ifield(2)}, {1, 2}), "\na 1\n\na 2\n");
  EXPECT_EQ(fixed_of({skip1(), dfield(10, 5), dfield(10, 5)}, {1.0, 2.0, 3.0}),
            "    1.00000   2.00000\n    3.00000\n");
}

TEST(matrix_layout, ten_values_per_line) {
  const std::string f = "   1.01000   1.02000   1.03000   1.04000   1.05000"
                        "   1.06000   1.07000   1.08000   1.09000   1.10000";
  const std::string ten = " " + f + "\n";
  EXPECT_EQ(ten.size(), 102u);  // 101 characters and the line end
  EXPECT_EQ(matrix_of(1, 10, 1), ten);
  EXPECT_EQ(matrix_of(1, 11, 1), ten + "    1.11000\n");
  EXPECT_EQ(matrix_of(1, 20, 1), ten +
                                     "    1.11000   1.12000   1.13000   1.14000   1.15000"
                                     "   1.16000   1.17000   1.18000   1.19000   1.20000\n");
  EXPECT_EQ(matrix_of(1, 0, 1), "\n");
  EXPECT_EQ(matrix_of(2, 0, 5), "\n\n");
  EXPECT_EQ(matrix_of(0, 3, 5), "");
}

TEST(matrix_layout, rows_in_order_through_the_leading_dimension) {
  EXPECT_EQ(matrix_of(2, 3, 5),
            "    1.01000   1.02000   1.03000\n"
            "    2.01000   2.02000   2.03000\n");
  EXPECT_EQ(matrix_of(3, 1, 100), "    1.01000\n    2.01000\n    3.01000\n");
  // Each row runs over its own lines; no empty line between rows.
  std::string m = matrix_of(2, 12, 2);
  EXPECT_EQ(m.substr(0, 102).back(), '\n');
  EXPECT_EQ(m.substr(102), "    1.11000   1.12000\n"
                           " " + std::string("   2.01000   2.02000   2.03000   2.04000   2.05000"
                                             "   2.06000   2.07000   2.08000   2.09000   2.10000") +
                               "\n    2.11000   2.12000\n");
}

}  // namespace
