// The CSV reader and the matching of the tables by name: what spreadsheets and R
// write is read, and every refused input names its line, column and cell.
#include "input/csv.h"

#include <gtest/gtest.h>

#include <cmath>

#include "input/names.h"

namespace {

// A separator of 0 leaves the choice to the reader. The check is an EXPECT because ASSERT cannot
// be used in a function that returns a value, so after a failed read the caller goes on with the
// table as it stands.
csv_table read_ok(const std::string& text, char separator = 0) {
  csv_table t;
  csv_fault f;
  EXPECT_TRUE(read_csv(text, separator, t, f)) << text;
  return t;
}

TEST(read_csv, reads_what_spreadsheets_and_r_write) {
  // write.csv: quoted names, an empty corner, CRLF from a spreadsheet, a BOM.
  csv_table t = read_ok("\xEF\xBB\xBF\"\",\"Sp A\",\"Sp, B\"\r\n\"s1\",1,2.5\r\n\"s2\",0,-3e-2\r\n");
  // The three bytes of the BOM must be gone before the first cell is read, or they would be part
  // of the corner.
  EXPECT_EQ(t.corner, "");
  EXPECT_EQ(t.columns, (std::vector<std::string>{"Sp A", "Sp, B"}));
  EXPECT_EQ(t.rows, (std::vector<std::string>{"s1", "s2"}));
  EXPECT_EQ(t.lines, (std::vector<std::int64_t>{2, 3}));
  EXPECT_EQ(t.values, (std::vector<double>{1, 0, 2.5, -0.03}));  // column by column
  EXPECT_EQ(t.separator, ',');

  // write.csv2: semicolons and decimal commas; the last line without a line end.
  t = read_ok("site;a;b\ns1;1,5;2\ns2;0,25;1e3");
  // The first data line has two commas and two semicolons; only with ';' as the separator does
  // "1,5" become the single number 1.5.
  EXPECT_EQ(t.separator, ';');
  EXPECT_EQ(t.values, (std::vector<double>{1.5, 0.25, 2, 1000}));

  // Tabs; blanks around cells; a leading '+'; empty lines skipped.
  t = read_ok("\tx\ty\n\nA\t 1 \t+2\n\nB\t3\t4\n\n");
  EXPECT_EQ(t.separator, '\t');
  EXPECT_EQ(t.rows, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(t.lines, (std::vector<std::int64_t>{3, 5}));
  EXPECT_EQ(t.values, (std::vector<double>{1, 3, 2, 4}));

  // A quoted field may hold line ends and doubled quotes; lines count on.
  t = read_ok("id,v\n\"two\nlines\",1\n\"say \"\"hi\"\"\",2\n");
  EXPECT_EQ(t.rows, (std::vector<std::string>{"two\nlines", "say \"hi\""}));
  EXPECT_EQ(t.lines, (std::vector<std::int64_t>{2, 4}));

  // The separator given overrides the header's count.
  t = read_ok("a;b,c\nr;1,2\n", ';');
  // The header holds one semicolon and one comma, so counting alone gives neither an advantage;
  // with ';' given, the comma belongs to the name, and in the row below it is the decimal sign.
  EXPECT_EQ(t.columns, (std::vector<std::string>{"b,c"}));
  EXPECT_EQ(t.values, (std::vector<double>{1.2}));
}

TEST(read_csv, numbers_are_the_nearest_double) {
  // A number too small for a double is accepted as 0, as 1e-400 shows, whereas one too large is
  // refused (1e999 in the next test). 1e-320 is below the normal range and must not be flushed to
  // 0.
  const struct {
    const char* cell;
    double want;
  } cases[] = {{"0.1", 0.1}, {"1e-320", 1e-320}, {"1e-400", 0.0}, {".5", 0.5}, {"-0", -0.0},
               {"123456789012345678901234567890", 1.2345678901234568e29}};
  for (const auto& c : cases) {
    // No case expects -1, so a value that parse_cell leaves unset shows up as a mismatch.
    double v = -1;
    ASSERT_EQ(parse_cell(c.cell, false, v), csv_fault_kind::none) << c.cell;
    EXPECT_EQ(v, c.want) << c.cell;
    // -0.0 equals 0.0 in a comparison, so the sign needs a check of its own.
    EXPECT_EQ(std::signbit(v), std::signbit(c.want)) << c.cell;
  }
}

TEST(read_csv, refuses_bad_tables_with_line_column_and_text) {
  const struct {
    const char* text;
    csv_fault_kind kind;
    int line, column;
    const char* column_name;
    const char* row_name;
    const char* cell;
  } cases[] = {
      {"", csv_fault_kind::empty_file, 0, 0, "", "", ""},
      {"\n \n", csv_fault_kind::empty_file, 0, 0, "", "", ""},
      {"just one column\nx\n", csv_fault_kind::no_separator, 1, 0, "", "", ""},
      // A lone CR ends a line: before the header, after it and inside quotes.
      {"\r\rjust one column\rx\r", csv_fault_kind::no_separator, 3, 0, "", "", ""},
      {" \r \njust one column\n", csv_fault_kind::no_separator, 3, 0, "", "", ""},
      {"a,b\r\rr,x\r", csv_fault_kind::not_a_number, 3, 2, "b", "r", "x"},
      {"id,v\r\"a\rb\",1\rs,x\r", csv_fault_kind::not_a_number, 4, 2, "v", "s", "x"},
      {"a,b\n", csv_fault_kind::no_rows, 1, 0, "", "", ""},
      {"a,\"b\n1,2\n", csv_fault_kind::unterminated_quote, 1, 2, "", "", ""},
      {"a,b\n\"r\"x,2\n", csv_fault_kind::text_after_quote, 2, 1, "", "", ""},
      {"a,b\nr,2\"\n", csv_fault_kind::stray_quote, 2, 2, "", "", ""},
      {"a,b,c\nr,1,2\ns,1\n", csv_fault_kind::ragged_row, 3, 0, "", "s", ""},
      {"a,b\n,1\n", csv_fault_kind::empty_name, 2, 1, "", "", ""},
      {"a,b,c\nr,1,NA\n", csv_fault_kind::missing_value, 2, 3, "c", "r", "NA"},
      {"a,b,c\nr,,1\n", csv_fault_kind::missing_value, 2, 2, "b", "r", ""},
      {"a,b\nr,1\ns,abc\n", csv_fault_kind::not_a_number, 3, 2, "b", "s", "abc"},
      {"a,b\nr,1.5.2\n", csv_fault_kind::not_a_number, 2, 2, "b", "r", "1.5.2"},
      {"a,b\nr,1,5\n", csv_fault_kind::ragged_row, 2, 0, "", "r", ""},  // no decimal comma with ','
      {"a,b\nr,1e999\n", csv_fault_kind::not_finite, 2, 2, "b", "r", "1e999"},
      {"a,b\nr,inf\n", csv_fault_kind::not_finite, 2, 2, "b", "r", "inf"},
      {"a,b\nr,nan\n", csv_fault_kind::not_finite, 2, 2, "b", "r", "nan"},
      {"a;b\nr;1,2,3\n", csv_fault_kind::not_a_number, 2, 2, "b", "r", "1,2,3"},
      {"a,b\nr,0x10\n", csv_fault_kind::not_a_number, 2, 2, "b", "r", "0x10"},
  };
  for (const auto& c : cases) {
    csv_table t;
    csv_fault f;
    // ASSERT stops the test here, since the fault's fields mean nothing after a read that
    // succeeded.
    ASSERT_FALSE(read_csv(c.text, 0, t, f)) << c.text;
    EXPECT_EQ(f.kind, c.kind) << c.text;
    EXPECT_EQ(f.line, c.line) << c.text;
    EXPECT_EQ(f.column, c.column) << c.text;
    EXPECT_EQ(f.column_name, c.column_name) << c.text;
    EXPECT_EQ(f.row_name, c.row_name) << c.text;
    EXPECT_EQ(f.text, c.cell) << c.text;
  }
}

TEST(csv_field, quotes_only_what_needs_it) {
  // Only the comma counts as a separator when writing, so "a;b" stays bare. A leading blank needs
  // quotes because read_csv drops the blanks around an unquoted cell.
  const struct {
    const char* text;
    const char* want;
  } cases[] = {{"plain", "plain"}, {"a,b", "\"a,b\""}, {"say \"x\"", "\"say \"\"x\"\"\""},
               {"two\nlines", "\"two\nlines\""}, {" padded", "\" padded\""}, {"", ""},
               {"a;b", "a;b"}};
  for (const auto& c : cases) EXPECT_EQ(csv_field(c.text), c.want) << c.text;
  // What is written reads back as it was.
  csv_table t = read_ok("id," + csv_field("x, \"y\"") + "\n" + csv_field(" s\n1 ") + ",1\n");
  EXPECT_EQ(t.columns[0], "x, \"y\"");
  // The blanks and the line end survive the round trip only because csv_field quoted them.
  EXPECT_EQ(t.rows[0], " s\n1 ");
}

TEST(match_rows, puts_x_in_the_order_of_y_and_names_what_is_missing_or_twice) {
  csv_table y = read_ok("s,a\nA,1\nB,2\nC,3\n");
  csv_table x = read_ok("s,e\nC,30\nA,10\nB,20\n");
  std::vector<int> order;
  name_fault f;
  ASSERT_TRUE(match_rows(y, x, order, f));
  // Entry i is the row of x that belongs to row i of y: A is row 1 of x, B is row 2 and C is row
  // 0, counted from 0 without the header.
  EXPECT_EQ(order, (std::vector<int>{1, 2, 0}));

  csv_table short_x = read_ok("s,e\nC,30\nA,10\n");
  ASSERT_FALSE(match_rows(y, short_x, order, f));
  EXPECT_EQ(f.kind, name_fault_kind::missing_in_x);
  EXPECT_EQ(f.name, "B");
  EXPECT_EQ(f.line, 3);

  csv_table long_x = read_ok("s,e\nC,30\nA,10\nB,20\nD,40\n");
  ASSERT_FALSE(match_rows(y, long_x, order, f));
  EXPECT_EQ(f.kind, name_fault_kind::missing_in_y);
  EXPECT_EQ(f.name, "D");
  EXPECT_EQ(f.line, 5);

  EXPECT_FALSE(find_duplicate(y, f));
  csv_table twice = read_ok("s,e\nA,1\nB,2\nA,3\n");
  ASSERT_TRUE(find_duplicate(twice, f));
  EXPECT_EQ(f.name, "A");
  // The first use of the name comes in line and the repeat in other_line.
  EXPECT_EQ(f.line, 2);
  EXPECT_EQ(f.other_line, 4);
}

}  // namespace

namespace {

// The explanatory table's reading: cells kept with their quoting, missing values as NaN.
TEST(read_csv, keeps_text_cells_and_missing_values_when_asked) {
  csv_options o;
  o.text_cells = true;
  o.missing_allowed = true;
  csv_table t;
  csv_fault f;
  ASSERT_TRUE(read_csv("\"\",\"e\",\"g\"\n\"s1\",1.5,\"SF\"\n\"s2\",NA,\"2\"\n", 0, t, f, o));
  // Cells are stored column by column like the values, so index 1 is the second row of e and index
  // 2 the first row of g; quoted runs parallel to them.
  EXPECT_EQ(t.cells, (std::vector<std::string>{"1.5", "NA", "SF", "2"}));
  EXPECT_EQ(t.quoted, (std::vector<unsigned char>{0, 0, 1, 1}));
  EXPECT_EQ(t.values[0], 1.5);
  // A text and a missing value both read as NaN, so only cells tells "SF" from "NA".
  EXPECT_TRUE(std::isnan(t.values[1]) && std::isnan(t.values[2]));
  // Quotes do not stop a cell from being read as a number; the quoted flag is what records that
  // "2" was written as text.
  EXPECT_EQ(t.values[3], 2);
  EXPECT_TRUE(t.any_missing);
  // Without text cells a text is still refused; empty lines leave no gap in the columns.
  o.text_cells = false;
  ASSERT_TRUE(read_csv("a,b,c\n\nr,1,2\n\n\ns,3,4\n\n", 0, t, f, o));
  EXPECT_EQ(t.values, (std::vector<double>{1, 3, 2, 4}));
  // Missing values are still allowed here, but that does not cover a text such as x.
  EXPECT_FALSE(read_csv("a,b\nr,x\n", 0, t, f, o));
  EXPECT_EQ(f.kind, csv_fault_kind::not_a_number);
}

TEST(read_csv, names_are_utf8_or_read_as_latin1) {
  const struct {
    const char* text;
    bool valid;
  } cases[] = {{"plain", true},        {"caf\xc3\xa9", true},   {"\xe2\x82\xac", true},    {"\xf0\x9f\x8c\xb2", true},
               {"caf\xe9", false},     {"\xc0\xaf", false},     {"\xed\xa0\x80", false},   {"\xf4\x90\x80\x80", false},
               {"\xe2\x82", false},    {"\x80", false}};
  // The refused byte strings are a lone Latin-1 byte, an overlong form, a surrogate, a code point
  // above U+10FFFF, a sequence cut short and a continuation byte without its start.
  for (const auto& c : cases) EXPECT_EQ(valid_utf8(c.text), c.valid) << c.text;
  csv_table t;
  csv_fault f;
  ASSERT_FALSE(read_csv("id,caf\xe9\nr,1\n", 0, t, f));
  EXPECT_EQ(f.kind, csv_fault_kind::not_utf8);
  EXPECT_EQ(f.line, 1);
  EXPECT_EQ(f.column, 2);
  csv_options latin1;
  latin1.latin1 = true;
  ASSERT_TRUE(read_csv("id,caf\xe9\n\xc9t\xe9,1\n", 0, t, f, latin1));
  // The Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9, so names are held as UTF-8 whichever
  // way the file was written.
  EXPECT_EQ(t.columns[0], "caf\xc3\xa9");
  EXPECT_EQ(t.rows[0], "\xc3\x89t\xc3\xa9");
}

TEST(find_bad_column_name, names_both_columns_of_a_name_given_twice) {
  csv_table t = read_ok("id,a,b,a\nr,1,2,3\n");
  name_fault f;
  ASSERT_TRUE(find_bad_column_name(t, f));
  EXPECT_EQ(f.kind, name_fault_kind::duplicate_column);
  EXPECT_EQ(f.name, "a");
  // Columns are counted with the id column as 1, which puts the two a columns at 2 and 4.
  EXPECT_EQ(f.column, 2);
  EXPECT_EQ(f.other_column, 4);
  EXPECT_FALSE(find_bad_column_name(read_ok("id,a,b\nr,1,2\n"), f));
}

}  // namespace
