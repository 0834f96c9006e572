// The data file parser on texts held in memory: what it reads, each fault with its place,
// the same results when the text arrives in pieces, and two parsers in two threads.
#include "input/datafile.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

// "n p m | Y row by row | X row by row", rows separated by ';'.
std::string shown(const data_table& t) {
  auto block = [&](const std::vector<double>& a, int cols) {
    std::string s;
    for (int i = 1; i <= t.n; ++i) {
      if (i > 1) s += " ;";
      for (int j = 1; j <= cols; ++j) {
        char buf[32];
        std::snprintf(buf, sizeof buf, " %g", a[static_cast<std::size_t>(j - 1) * t.n + (i - 1)]);
        s += buf;
      }
    }
    return s;
  };
  return std::to_string(t.n) + " " + std::to_string(t.p) + " " + std::to_string(t.m) + " |" +
         block(t.y, t.p) + " |" + block(t.x, t.m);
}

TEST(parse_data_text, places_each_record_in_y_and_x) {
  const struct {
    const char* text;
    const char* want;
  } cases[] = {
      {"3 2 1 three sites\n1 2 5\n3 4 6\n7 8 9\n", "3 2 1 | 1 2 ; 3 4 ; 7 8 | 5 ; 6 ; 9"},
      // a record over several lines; two objects on one line: the second is not read
      {"2 3 1\n1 2\n3\n4\n5 6 7 8 9 10 11\n12 13 14 15\n", "2 3 1 | 1 2 3 ; 5 6 7 | 4 ; 8"},
      // a slash and empty values leave the elements at 0; repeats
      {"2 3 1\n1 / 9\n2* 5 6\n", "2 3 1 | 1 0 0 ; 0 0 5 | 0 ; 6"},
      {"2 2 1\n3*0\n1,,2\n", "2 2 1 | 0 0 ; 1 0 | 0 ; 2"},
      // counts over several lines, carriage returns, exponents
      {"2\r\n1\r\n1\r\n1.5D1 -2.5-1\r\n4E-1,+.5\r\n", "2 1 1 | 15 ; 0.4 | -0.25 ; 0.5"},
      // counts the record does not give stay 0; a count of zero or less reads nothing
      {"2 1 /\n9\n9\n", "2 1 0 | 9 ; 9 | ;"},
      {"2 1 -3\n7\n8\n", "2 1 -3 | 7 ; 8 | ;"},
      {"0 4 2\n", "0 4 2 | |"},
      // the last record may end without a line end; what follows it is never read
      {"2 1 0\n1\n2", "2 1 0 | 1 ; 2 | ;"},
      {"2 1 0\n1\n2\nnot data at all\n", "2 1 0 | 1 ; 2 | ;"},
  };
  for (const auto& c : cases) {
    data_table t;
    data_error err;
    EXPECT_TRUE(parse_data_text(c.text, t, err)) << c.text << "\n" << describe(err);
    EXPECT_EQ(shown(t), c.want) << "text '" << c.text << "'";
  }
}

TEST(parse_data_text, each_fault_with_its_place) {
  const struct {
    const char* text;
    data_fault fault;
    int object;
    char matrix;
    int variable;
    const char* bad_text;
    const char* description;
  } cases[] = {
      {"", data_fault::end_of_file, 0, 0, 1, "", "counts, n: the file ends here"},
      {"3 2", data_fault::end_of_file, 0, 0, 3, "", "counts, m: the file ends here"},
      {"2 2 1\n1 2 3\n4 5\n", data_fault::end_of_file, 2, 'X', 1, "",
       "object 2, variable X 1: the file ends here"},
      {"2 2 0\n1 2", data_fault::read_start, 2, 'Y', 0, "", "object 2: the file ends here"},
      {"2 2 0\n1 x1,3\n", data_fault::bad_number, 1, 'Y', 2, "x1",
       "object 1, variable Y 2: not a number: 'x1'"},
      {"2 2 0\n1 2\n3 -abc 4\n", data_fault::bad_number, 2, 'Y', 2, "-abc", nullptr},
      {"2 2 0\n1 2\n3 4\n", data_fault::none, 0, 0, 0, "", nullptr},
      {"2.0 2 0\n", data_fault::bad_integer, 0, 0, 1, "2.0", "counts, n: not a whole number: '2.0'"},
      {"2 2 1e0\n", data_fault::bad_integer, 0, 0, 3, "1e0", nullptr},
      {"1 1 0\n1.5e+\n", data_fault::bad_exponent, 1, 'Y', 1, "1.5e+", nullptr},
      {"1 1 0\n1e123456789\n", data_fault::bad_exponent, 1, 'Y', 1, "1e123456789", nullptr},
      {"1 2 0\n0*5 1\n", data_fault::bad_repeat, 1, 'Y', 1, "0*5", nullptr},
      {"1 2 0\n-2*5 1\n", data_fault::bad_repeat, 1, 'Y', 1, "-2*5", nullptr},
      // a count outside the 32-bit range, on either side; all three are still read
      {"2147483648 1 0\n", data_fault::count_out_of_range, 0, 0, 1, "", "counts, n: count out of range"},
      {"5 -2147483649 0\n", data_fault::count_out_of_range, 0, 0, 2, "", nullptr},
      {"5 1 3+10\n", data_fault::count_out_of_range, 0, 0, 3, "", nullptr},
      // not finite: the first in Y, then in X, once the record is read
      {"2 2 1\n1 2 3\n4 1e999 -1e999\n", data_fault::not_finite, 2, 'Y', 2, "",
       "object 2, variable Y 2: value not finite"},
      {"2 1 2\n1 2 -1D400\n4 5 6\n", data_fault::not_finite, 1, 'X', 2, "", nullptr},
      // a syntax fault later in the same record comes first: the check waits for the record
      {"2 2 0\n1e999 x\n", data_fault::bad_number, 1, 'Y', 2, "x", nullptr},
      // more values than the limit, before storage is set aside
      {"2147483647 2147483647 2147483647\n", data_fault::too_many_values, 0, 0, 0, "",
       "too many values in the table"},
  };
  for (const auto& c : cases) {
    data_table t;
    data_error err;
    const bool ok = parse_data_text(c.text, t, err);
    EXPECT_EQ(ok, c.fault == data_fault::none) << c.text;
    EXPECT_EQ(static_cast<int>(err.fault), static_cast<int>(c.fault)) << c.text;
    if (c.fault == data_fault::none) continue;
    EXPECT_EQ(err.object, c.object) << c.text;
    EXPECT_EQ(err.matrix, c.matrix) << c.text;
    EXPECT_EQ(err.variable, c.variable) << c.text;
    EXPECT_EQ(err.text, c.bad_text) << c.text;
    if (c.description) {
      EXPECT_EQ(describe(err), c.description) << c.text;
    }
  }
}

TEST(parse_counts, keeps_an_out_of_range_count_at_its_limit) {
  const struct {
    std::string text;
    int n, p, m;
  } cases[] = {
      {"2147483648 1 0\n", INT_MAX, 1, 0},
      {std::string(1 << 20, '9') + " 4 -99999999999\n", INT_MAX, 4, INT_MIN},
      {"-2147483648 1 2147483647\n", INT_MIN, 1, INT_MAX},  // inside the range: no fault
  };
  for (const auto& c : cases) {
    char_source src = text_source(c.text);
    list_scanner s;
    int n = 0, p = 0, m = 0;
    data_error err;
    parse_counts(src, s, n, p, m, err);
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(p, c.p);
    EXPECT_EQ(m, c.m);
  }
}

TEST(parse_data_text, a_bad_value_text_stops_at_its_field_and_at_forty_characters) {
  data_table t;
  data_error err;
  EXPECT_FALSE(parse_data_text("1 1 0\n" + std::string(100, 'z') + "\n", t, err));
  EXPECT_EQ(err.text, std::string(40, 'z'));
  EXPECT_FALSE(parse_data_text("1 1 0\n'a' b\n", t, err));
  EXPECT_EQ(err.text, "'a'");
}

// A source that hands out the text a few bytes at a time, as a file read in small
// blocks would: every value, line end and carriage return may be cut between blocks.
struct trickle {
  std::string text;
  std::size_t given = 0;
  std::size_t step;
  std::string window;
  char_source src;
  explicit trickle(std::string t, std::size_t block) : text(std::move(t)), step(block) {
    src.more = [](char_source& s) {
      trickle& me = *static_cast<trickle*>(s.owner);
      if (me.given >= me.text.size()) return false;
      me.window.erase(0, s.pos);
      const std::size_t k = std::min(me.step, me.text.size() - me.given);
      me.window.append(me.text, me.given, k);
      me.given += k;
      s.data = reinterpret_cast<const unsigned char*>(me.window.data());
      s.pos = 0;
      s.len = me.window.size();
      return true;
    };
    src.owner = this;
  }
};

std::string parsed_in_pieces(const std::string& text, std::size_t block, data_error& err) {
  trickle t(text, block);
  list_scanner s;
  data_table out;
  if (!parse_counts(t.src, s, out.n, out.p, out.m, err)) return "fault";
  out.y.assign(static_cast<std::size_t>(out.n * out.p), 0.0);
  out.x.assign(static_cast<std::size_t>(out.n * out.m), 0.0);
  if (!parse_records(t.src, s, out.n, out.p, out.m, out.y.data(), out.x.data(), out.n, err))
    return "fault";
  return shown(out);
}

TEST(parse_records, the_same_whatever_the_size_of_the_pieces) {
  const std::string texts[] = {
      "3 2 1 title\r\n1.5 -2.5-1\r\n6\r\n3*4\r\n,\r\n,7\r\n1d2 2 /\r\n",
      "2 2 2\n1 2 3 4 extra words\n5 6\n7 8\n",
      "2 2 0\n1 2 x\n3 x\n",
      "2 1 0\n1\n",
  };
  for (const std::string& text : texts) {
    data_table whole;
    data_error whole_err;
    const bool ok = parse_data_text(text, whole, whole_err);
    for (std::size_t block : {1, 2, 3, 7}) {
      data_error err;
      const std::string got = parsed_in_pieces(text, block, err);
      EXPECT_EQ(got, ok ? shown(whole) : "fault") << text << " in blocks of " << block;
      EXPECT_EQ(static_cast<int>(err.fault), static_cast<int>(whole_err.fault)) << text;
      EXPECT_EQ(err.object, whole_err.object) << text;
      EXPECT_EQ(err.variable, whole_err.variable) << text;
    }
  }
}

// A table of n objects with values that depend on the seed, as text.
std::string seeded_table(int n, int p, int m, unsigned seed) {
  std::string s = std::to_string(n) + " " + std::to_string(p) + " " + std::to_string(m) + "\n";
  unsigned long long state = seed;
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < p + m; ++k) {
      state = state * 6364136223846793005ULL + 1442695040888963407ULL;
      s += std::to_string((state >> 40) % 100000) + "." + std::to_string((state >> 20) % 1000) +
           "e-2 ";
    }
    s += "\n";
  }
  return s;
}

TEST(parse_data_text, two_threads_read_two_texts_as_one_thread_does) {
  const std::string a = seeded_table(300, 40, 5, 1), b = seeded_table(200, 60, 10, 2);
  data_table alone_a, alone_b, ta, tb;
  data_error ea, eb;
  ASSERT_TRUE(parse_data_text(a, alone_a, ea));
  ASSERT_TRUE(parse_data_text(b, alone_b, eb));
  bool ok_a = false, ok_b = false;
  for (int round = 0; round < 5; ++round) {
    std::thread first([&] { ok_a = parse_data_text(a, ta, ea); });
    std::thread second([&] { ok_b = parse_data_text(b, tb, eb); });
    first.join();
    second.join();
    ASSERT_TRUE(ok_a && ok_b);
    EXPECT_EQ(ta.y, alone_a.y);
    EXPECT_EQ(ta.x, alone_a.x);
    EXPECT_EQ(tb.y, alone_b.y);
    EXPECT_EQ(tb.x, alone_b.x);
  }
}

}  // namespace
