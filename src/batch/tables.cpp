/*
 * Turns a finished run into its output texts: CSV tables and a JSON summary. The tables read the
 * batch_run without changing it and expect name_analyses to have filled run.analyses, since they
 * pick analyses by name and follow their axes pointers unchecked. Scores are stored column by
 * column but written by row, so a cell is reached with the number of rows as stride. Tables short
 * enough are returned as one string; the site and species tables and the summary go to a text_sink
 * piece by piece. The summary gathers its small members in a JSON object and its long arrays as
 * deferred writers, and json_out merges the two at the end.
 */
#include "batch/tables.h"

#include "batch/selection.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "input/csv.h"

namespace {

using json = nlohmann::json;

// Column j (from 0) of a matrix with `rows` rows, column by column.
const double* column(const std::vector<double>& a, int rows, int j) {
  // The cast makes the product a std::size_t, so a large matrix does not overflow int. With 3
  // rows, column 2 starts at offset 6.
  return a.data() + static_cast<std::size_t>(j) * rows;
}

// The separator is written before the number, so the line must already hold its first field.
void add_number(std::string& line, double v) {
  line += ',';
  line += number_text(v);
}

// Null when that analysis was not run, which callers take as "leave its columns out". The pointer
// is into run.analyses and holds only while that vector is unchanged.
const named_analysis* find(const batch_run& run, const char* name) {
  for (const named_analysis& a : run.analyses)
    if (a.name == name) return &a;
  return nullptr;
}

// The analysis without constraints: the residual one when it is there, otherwise the unconstrained
// one; null when the run has neither.
const named_analysis* second(const batch_run& run) {
  const named_analysis* a = find(run, "residual");
  return a ? a : find(run, "unconstrained");
}

// Row i of matrix a (rows x cols) as a JSON array.
json row(const std::vector<double>& a, int rows, int cols, int i) {
  // Starting from json::array() rather than a null value gives [] when there are no columns. With
  // 3 rows, row 1 takes elements 1, 4 and 7 of a.
  json r = json::array();
  for (int j = 0; j < cols; ++j) r.push_back(a[static_cast<std::size_t>(j) * rows + i]);
  return r;
}

// Holds the whole matrix as a document, so it is kept for the small ones (biplot scores,
// centroids); the scores of sites and species go through rows_of instead.
json matrix(const std::vector<double>& a, int rows, int cols) {
  json m = json::array();
  for (int i = 0; i < rows; ++i) m.push_back(row(a, rows, cols, i));
  return m;
}

const char* method_name(ordination_method method) {
  return method == ordination_method::rda ? "rda" : "cca";
}

// The canonical axis name of a test, empty for the overall test.
std::string test_axis(const batch_run& run, const permutation_test& t) {
  // Axis numbers count from 1, so 0 is free to mean a test that is not of one axis. Axis 2 of an
  // RDA gives RDA2, the same name as in the tables of scores.
  if (t.axis == 0) return "";
  return (run.options.method == ordination_method::rda ? "RDA" : "CCA") + std::to_string(t.axis);
}

}  // namespace

namespace {

// A part of a whole (a proportion, a cumulative proportion): a ratio that exceeds 1 only
// by the rounding of its sums (the last cumulative one, 1.0000000000000007) is 1.
double fraction(double part, double whole) {
  // The tolerance is about 1.4e-14, so 1.0000000000000007 becomes 1 while a ratio further above 1
  // is passed on unchanged and stays visible. A NaN from 0 / 0 fails both comparisons and is
  // returned as it is.
  const double r = part / whole;
  return r > 1 && r <= 1 + 64 * std::numeric_limits<double>::epsilon() ? 1.0 : r;
}

}  // namespace

std::string number_text(double v) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

// One line per axis, analyses in the order run. Proportions are of the total of the whole
// analysis, and the last field is of the canonical sum alone: a cumulative value of 3 with a total
// of 10 and a canonical sum of 4 gives 0.3 and 0.75.
std::string eigenvalues_csv(const batch_run& run) {
  std::string out = "analysis,axis,eigenvalue,proportion,cumulative,canonical_cumulative\n";
  const double total = run.result.total;
  for (const named_analysis& a : run.analyses) {
    const axis_set& s = *a.axes;
    for (int j = 0; j < s.naxes; ++j) {
      std::string line = a.name + "," + a.axis_name(j + 1);
      add_number(line, s.eigval[j]);
      add_number(line, fraction(s.eigval[j], total));
      add_number(line, fraction(s.cumulative[j], total));
      // The other analyses have no canonical share; their bare comma keeps the line at six fields.
      if (s.kind == axis_kind::canonical) add_number(line, fraction(s.cumulative[j], s.eigsum));
      else line += ',';
      out += line + '\n';
    }
  }
  return out;
}

// The header and the rows are built by separate loops that must run in the same order. Two
// canonical axes and one residual axis of an RDA give site, wa.RDA1, wa.RDA2, lc.RDA1, lc.RDA2,
// PC1.
void write_sites_csv(const batch_run& run, text_sink& out) {
  const named_analysis* canonical = find(run, "canonical");
  const named_analysis* other = second(run);
  std::string line = "site";
  if (canonical) {
    for (const char* score : {"wa.", "lc."})
      for (int j = 1; j <= canonical->axes->naxes; ++j) line += "," + std::string(score) + canonical->axis_name(j);
  }
  if (other)
    for (int j = 1; j <= other->axes->naxes; ++j) line += "," + other->axis_name(j);
  out << line << "\n";
  for (int i = 0; i < run.n; ++i) {
    // Site names come from the input and go through csv_field; the axis names of the header are
    // made of a prefix and a number and are appended directly.
    line = csv_field(run.sites[i]);
    if (canonical) {
      const axis_set& s = *canonical->axes;
      // This order, sites then sites_lc, is what matches the wa. and lc. columns of the header.
      for (const std::vector<double>* scores : {&s.sites, &s.sites_lc})
        for (int j = 0; j < s.naxes; ++j) add_number(line, column(*scores, run.n, j)[i]);
    }
    if (other)
      for (int j = 0; j < other->axes->naxes; ++j) add_number(line, column(other->axes->sites, run.n, j)[i]);
    out << line << "\n";
  }
}

// An analysis has a single set of species scores, so the axis name alone labels a column. Header
// and rows both follow run.analyses, and each line goes to the sink as soon as it is complete.
void write_species_csv(const batch_run& run, text_sink& out) {
  std::string line = "species";
  for (const named_analysis& a : run.analyses)
    for (int j = 1; j <= a.axes->naxes; ++j) line += "," + a.axis_name(j);
  out << line << "\n";
  for (int k = 0; k < run.p; ++k) {
    line = csv_field(run.species[k]);
    for (const named_analysis& a : run.analyses)
      for (int j = 0; j < a.axes->naxes; ++j) add_number(line, column(a.axes->species, run.p, j)[k]);
    out << line << "\n";
  }
}

// Without a canonical analysis the result is a header with the single field "variable", so the
// table still exists but has no rows.
std::string biplot_csv(const batch_run& run) {
  const named_analysis* canonical = find(run, "canonical");
  std::string out = "variable";
  const int naxes = canonical ? canonical->axes->naxes : 0;
  for (int j = 1; j <= naxes; ++j) out += "," + canonical->axis_name(j);
  out += '\n';
  if (!canonical) return out;
  // The biplot matrix has rows only for the variables kept, so this count is also its column
  // stride. Row k belongs to variable used[k], not k: with used = {0, 2}, the second row is the
  // third variable.
  const int kept = static_cast<int>(run.used.size());
  for (int k = 0; k < kept; ++k) {
    std::string line = csv_field(run.variables[run.used[k]]);
    for (int j = 0; j < naxes; ++j) add_number(line, column(canonical->biplot, kept, j)[k]);
    out += line + '\n';
  }
  return out;
}

std::string centroids_csv(const batch_run& run) {
  const named_analysis* canonical = find(run, "canonical");
  std::string out = "centroid";
  const int naxes = canonical ? canonical->axes->naxes : 0;
  for (int j = 1; j <= naxes; ++j) out += "," + canonical->axis_name(j);
  out += '\n';
  if (!canonical) return out;
  // The number of centroids is both the row count and the column stride of the matrix. It is 0 for
  // a model without factors, which leaves the header alone.
  const int count = static_cast<int>(canonical->centroid_names.size());
  for (int k = 0; k < count; ++k) {
    std::string line = csv_field(canonical->centroid_names[static_cast<std::size_t>(k)]);
    for (int j = 0; j < naxes; ++j) add_number(line, column(canonical->centroids, count, j)[k]);
    out += line + '\n';
  }
  return out;
}

namespace {

// The seconds of test k of tests.csv's order (tests, then the terms' tests); 0 when unknown.
double test_seconds(const batch_run& run, std::size_t k) {
  // k runs over the two lists end to end: with 3 entries in tests, k = 4 reads term_seconds[1].
  // The bound check covers times that were not recorded.
  const std::size_t n = run.tests.tests.size();
  const std::vector<double>& v = k < n ? run.test_seconds : run.term_seconds;
  const std::size_t at = k < n ? k : k - n;
  return at < v.size() ? v[at] : 0.0;
}

// The seconds as tests.csv writes them, to the microsecond, and the double they read as.
std::string seconds_text(const batch_run& run, std::size_t k) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", test_seconds(run, k));
  return text;
}
// The summary takes its times from the rounded text, so both outputs give the same value:
// 0.12345678 is written as 0.123457 and read back as 0.123457.
double seconds_read_back(const batch_run& run, std::size_t k) { return std::strtod(seconds_text(run, k).c_str(), nullptr); }

}  // namespace

std::string tests_csv(const batch_run& run) {
  std::string out = "test,axis,df,df_residual,inertia,residual_inertia,F,permutations,greater_equal,p,seed,term,seconds\n";
  // Pointers spare copying the tests. The order, tests before term_tests, is the one test_seconds
  // expects of k; changing it would pair tests with the wrong times.
  std::vector<const permutation_test*> all;
  for (const permutation_test& t : run.tests.tests) all.push_back(&t);
  for (const permutation_test& t : run.tests.term_tests) all.push_back(&t);
  for (std::size_t k = 0; k < all.size(); ++k) {
    const permutation_test& t = *all[k];
    std::string line = t.name + "," + test_axis(run, t) + "," + std::to_string(t.df) + "," +
                       std::to_string(t.df_residual);
    add_number(line, t.inertia);
    add_number(line, t.residual_inertia);
    add_number(line, t.f);
    line += "," + std::to_string(t.permutations) + "," + std::to_string(t.greater_equal);
    add_number(line, t.p);
    line += "," + std::to_string(t.seed) + ",";
    // Term numbers start at 0, so a negative one means the test has no term. The field is then
    // empty, its comma being already written.
    if (t.term >= 0) line += csv_field(term_name(run, t.term));
    out += line + "," + seconds_text(run, k) + '\n';
  }
  return out;
}

namespace {

// Declared ahead because the two types refer to each other: a member's writer takes a json_out,
// and json_out::object takes members.
class json_out;
// A member of an object that json_out writes: its key, and how its value is written at
// a level of nesting.
struct json_member {
  std::string key;
  // The int is the nesting level of the value. A writer does not indent its first line, which
  // follows the key, and leaves out the comma and line end after its last.
  std::function<void(json_out&, int)> write;
};

// The layout of nlohmann's dump(1) (an indent of one blank, an object's members in the
// order of their keys), written a value at a time: the small members of an object are
// dumped, the large ones written by their own writers, an element at a time, so that no
// large array is ever held, as a document or as text.
class json_out {
 public:
  explicit json_out(text_sink& out) : out_(out) {}

  // v as dump(1) writes it at nesting level `level`: its lines after the first are
  // indented by level blanks more (no text of a dump holds a line end of its own).
  void value(const json& v, int level) {
    // Names are written as read; bytes that are not UTF-8 become U+FFFD here only.
    const std::string text = v.dump(1, ' ', false, json::error_handler_t::replace);
    // Each piece is passed on with its line end, then the next line gets the extra blanks before
    // its own. At level 2, the line " 1," of a dumped array comes out with three blanks. The last
    // piece has no line end, so the caller can still add a comma.
    const std::string_view view(text);
    std::size_t start = 0;
    for (std::size_t end; (end = view.find('\n', start)) != std::string_view::npos; start = end + 1) {
      out_ << view.substr(start, end + 1 - start);
      indent(level);
    }
    out_ << view.substr(start);
  }

  // An array of count elements, element(k, level) writing element k.
  template <class Element>
  void array(std::size_t count, int level, Element element) {
    // dump(1) also writes an empty array as [] on one line; the general path below would split it
    // over two.
    if (count == 0) {
      out_ << "[]";
      return;
    }
    out_ << "[\n";
    // The element writes only its value; the indent before it and the comma or line end after it
    // are added here. The last element gets no comma, which JSON does not allow.
    for (std::size_t k = 0; k < count; ++k) {
      indent(level + 1);
      element(k, level + 1);
      out_ << (k + 1 < count ? ",\n" : "\n");
    }
    indent(level);
    out_ << "]";
  }

  // An object of the members of small (an object) and of large, in the order of their keys.
  void object(const json& small, const std::vector<json_member>& large, int level) {
    // A null pointer marks a member of small, whose value is looked up again by key when its turn
    // comes. A key must not be in both small and large, or it would be written twice.
    std::vector<std::pair<std::string, const json_member*>> members;
    for (const auto& item : small.items()) members.emplace_back(item.key(), nullptr);
    for (const json_member& m : large) members.emplace_back(m.key, &m);
    // The default nlohmann object keeps its keys in std::string order, so this sort gives the
    // order a dump of the whole document would have. The order in which callers add members does
    // not matter.
    std::sort(members.begin(), members.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    if (members.empty()) {
      out_ << "{}";
      return;
    }
    out_ << "{\n";
    for (std::size_t k = 0; k < members.size(); ++k) {
      indent(level + 1);
      // Dumping the key as a JSON string adds the quotes and any escapes. A string has no line end
      // in its dump, so level 0 is enough.
      value(json(members[k].first), 0);
      out_ << ": ";
      if (members[k].second)
        members[k].second->write(*this, level + 1);
      else
        value(small.at(members[k].first), level + 1);
      out_ << (k + 1 < members.size() ? ",\n" : "\n");
    }
    indent(level);
    out_ << "}";
  }

 private:
  void indent(int level) {
    static const std::string blanks(64, ' ');
    // Writes slices of one shared string of blanks instead of building a new one: level 70 gives
    // 64 blanks, then 6. Level 0 writes nothing.
    for (int left = level; left > 0; left -= 64)
      out_ << std::string_view(blanks).substr(0, static_cast<std::size_t>(std::min(left, 64)));
  }
  // Held by reference: the sink must outlive the writer.
  text_sink& out_;
};

// The writers of an array of texts, of numbers, and of the rows of a matrix (rows x cols,
// column by column), each an element at a time.
std::function<void(json_out&, int)> strings(const std::vector<std::string>& v) {
  // The vector is captured by reference and read only when the document is written, so it must
  // still exist then; a temporary must not be passed. The same holds for numbers and rows_of.
  return [&v](json_out& o, int level) {
    o.array(v.size(), level, [&](std::size_t k, int l) { o.value(json(v[k]), l); });
  };
}

// Each number is dumped alone, in the form it would have inside a larger dump; nlohmann writes one
// that is not finite as null.
std::function<void(json_out&, int)> numbers(const std::vector<double>& v) {
  return [&v](json_out& o, int level) {
    o.array(v.size(), level, [&](std::size_t k, int l) { o.value(json(v[k]), l); });
  };
}

// Only one row at a time exists as JSON, so memory grows with the number of axes and not with that
// of sites or species. The dimensions are copied, the matrix is not.
std::function<void(json_out&, int)> rows_of(const std::vector<double>& a, int rows, int cols) {
  return [&a, rows, cols](json_out& o, int level) {
    o.array(static_cast<std::size_t>(rows), level,
            [&](std::size_t i, int l) { o.value(row(a, rows, cols, static_cast<int>(i)), l); });
  };
}

// summary.json's "selection": the method, alpha, the full model's R2 and adjusted R2, the
// steps (as selection.csv), and why it stopped, with the candidate refused, when there is one.
nlohmann::json selection_json(const batch_run& run, const selection_result& s) {
  using nlohmann::json;
  // JSON has no NaN. A candidate refused before its test, as when its adjusted R2 is above the
  // full model's, still has NaN for F and p, and they are given as null.
  auto number_or_null = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
  auto step_json = [&](const selection_step& st) {
    return json{{"term", term_name(run, st.term)}, {"df", st.df},
                {"r_squared", number_or_null(st.r2)}, {"adjusted_r_squared", number_or_null(st.r2_adjusted)},
                {"F", number_or_null(st.f)}, {"p", number_or_null(st.p)},
                {"permutations", st.permutations}, {"seed", st.seed}};
  };
  json steps = json::array();
  for (const selection_step& st : s.steps) steps.push_back(step_json(st));
  // Indexed by the value of selection_stop, so the names must stay in the order of its
  // enumerators: r2_above is 2 and gives the third name. A new enumerator needs its name at the
  // same place.
  static const char* const stops[] = {"all_terms", "p_above", "r2_above", "no_gain", "untestable", "cancelled", "no_memory"};
  // The refused candidate is kept apart from the steps because it is not in the model. It is null
  // when the selection ended without one, as after all_terms or no_gain.
  json out = {{"method", "forward"},
              {"alpha", run.options.alpha},
              {"full_r_squared", number_or_null(s.full_r2)},
              {"full_adjusted_r_squared", number_or_null(s.full_r2_adjusted)},
              {"steps", steps},
              {"stop", stops[static_cast<int>(s.stop)]},
              {"refused", s.has_stop_step ? step_json(s.stop_step) : json(nullptr)}};
  return out;
}

}  // namespace

// Nothing reaches the sink before the call to document.object at the end. Until then j holds the
// small values and large holds writers that refer to run and to the local analyses, so both must
// stay alive and unchanged.
void write_summary_json(const batch_run& run, text_sink& out) {
  const batch_options& o = run.options;
  const ordination_result& r = run.result;
  json j;
  j["program"] = "canordo-batch";
  j["version"] = batch_version();
  json settings;
  settings["method"] = method_name(o.method);
  // Without explanatory variables, RDA reduces to PCA and CCA to CA, and the name says so; the
  // method setting keeps rda or cca.
  settings["analysis_name"] = run.m > 0 ? (o.method == ordination_method::rda ? "RDA" : "CCA") : (o.method == ordination_method::rda ? "PCA" : "CA");
  settings["eigen"] = o.eigmethod == eigen_route::householder_ql ? "householder" : "svd";
  if (run.m > 0) settings["analysis"] = o.compute == analyses_wanted::canonical   ? "canonical"
                                        : o.compute == analyses_wanted::residuals ? "residuals"
                                                                                  : "both";
  settings["scaling"] = scaling_number(o.scaling);
  settings["scores"] = o.vegan_scores ? "vegan" : "engine";
  settings["transform"] = o.transform;
  settings["na"] = o.na_omit ? json("omit") : json(nullptr);
  settings["orient"] = o.orient;
  settings["axes"] = {o.axis1, o.axis2};
  json input;
  // Only the tables named in the options get a key. With none of the three, input stays null.
  if (!o.data.empty()) input["data"] = o.data;
  if (!o.y.empty()) input["y"] = o.y;
  if (!o.x.empty()) input["x"] = o.x;
  settings["input"] = input;
  // These settings appear only when the tests ran, so their absence tells a reader that there was
  // no test. For "by", the axis option comes before the terms; null means that neither was asked
  // for.
  if (run.tested) {
    settings["permutations"] = o.permutations;
    settings["seed"] = o.seed;
    settings["by"] = o.by_axis ? json("axis") : o.by_terms == 1 ? json("term") : o.by_terms == 2 ? json("margin") : json(nullptr);
    if (o.method == ordination_method::cca) settings["cca_weights"] = o.cca_fixed_weights ? "fixed" : "moving";
  }
  j["settings"] = settings;
  // A braced list whose elements are all pairs beginning with a string becomes a JSON object, not
  // an array of arrays.
  j["counts"] = {{"sites", run.n},
                 {"species", run.p},
                 {"variables", static_cast<int>(run.variables.size())},
                 {"variables_used", static_cast<int>(run.used.size())}};
  std::vector<json_member> large = {{"sites", strings(run.sites)}, {"species", strings(run.species)}};
  j["variables"] = run.variables;
  // The variables of the model analysed (after --select forward, those selected).
  json used = json::array();
  // The indices in used and left_out refer to run.variables; the summary gives names so that it
  // can be read without that numbering.
  for (int k : run.used) used.push_back(run.variables[k]);
  j["variables_used"] = used;
  json left = json::array();
  for (int k : run.left_out) left.push_back(run.variables[k]);
  j["left_out"] = left;
  j["sites_omitted"] = run.omitted;
  if (o.method == ordination_method::cca) j["species_left_out"] = run.species_left_out;
  json factors = json::array();
  // The first level is the one reported as the reference. The check on levels keeps a factor
  // without any from reading past the vector.
  for (const model_factor& f : run.factors)
    factors.push_back({{"name", f.name}, {"levels", f.levels}, {"reference", f.levels.empty() ? json(nullptr) : json(f.levels[0])},
                       {"levels_dropped", f.dropped}});
  j["factors"] = factors;
  // The adjusted value is null when it is NaN, as without a residual degree of freedom. For CCA it
  // is drawn from permutations, so their number and the seed are given with it.
  if (run.has_r2) {
    auto number_or_null = [](double v) { return std::isfinite(v) ? json(v) : json(nullptr); };
    json r2 = {{"r_squared", number_or_null(run.r2)}, {"adjusted", number_or_null(run.r2_adjusted)}};
    if (o.method == ordination_method::rda) r2["adjustment"] = "ezekiel";
    else r2["adjustment"] = "permutation", r2["permutations"] = run.r2_permutations, r2["seed"] = o.seed;
    j["r_squared"] = r2;
  }
  if (run.selection) j["selection"] = selection_json(run, *run.selection);
  if (!run.conditions.empty()) {
    // A partial analysis: the covariables kept and the inertia they take from the total.
    j["conditions"] = run.conditions;
    j[o.method == ordination_method::rda ? "conditional_variance" : "conditional_inertia"] = r.conditional;
  }
  if (o.method == ordination_method::rda) {
    j["total_variance"] = r.total;
    j["total_sum_of_squares"] = r.total_ss;
  } else {
    j["total_inertia"] = r.total;
    // One weight per row and per column of the table can be long, hence the writers. They may be
    // added here, after smaller members, because json_out sorts the keys.
    large.push_back({"row_weights", numbers(r.rowweight)});
    large.push_back({"column_weights", numbers(r.colweight)});
  }
  std::vector<json_member> analyses;
  for (const named_analysis& a : run.analyses) {
    const axis_set& s = *a.axes;
    json x;
    json names = json::array(), prop = json::array(), cum = json::array(), ccum = json::array();
    for (int k = 0; k < s.naxes; ++k) {
      names.push_back(a.axis_name(k + 1));
      prop.push_back(fraction(s.eigval[k], r.total));
      cum.push_back(fraction(s.cumulative[k], r.total));
      if (s.kind == axis_kind::canonical) ccum.push_back(fraction(s.cumulative[k], s.eigsum));
    }
    x["axes"] = names;
    // Copies only the first naxes values, so this array has one entry for each name in axes.
    x["eigenvalues"] = std::vector<double>(s.eigval.begin(), s.eigval.begin() + s.naxes);
    x["proportion"] = prop;
    x["cumulative"] = cum;
    x["eigenvalue_sum"] = s.eigsum;
    std::vector<json_member> scores = {{"species", rows_of(s.species, run.p, s.naxes)}};
    if (s.kind == axis_kind::canonical) {
      x["canonical_cumulative"] = ccum;
      scores.push_back({"sites_wa", rows_of(s.sites, run.n, s.naxes)});
      scores.push_back({"sites_lc", rows_of(s.sites_lc, run.n, s.naxes)});
      x["biplot"] = matrix(a.biplot, static_cast<int>(run.used.size()), s.naxes);
      // The two keys are there whenever X has factors; if no level has a centroid, both are empty
      // arrays.
      if (!run.factors.empty()) {
        const int count = static_cast<int>(a.centroid_names.size());
        x["centroid_names"] = a.centroid_names;
        x["centroids"] = matrix(a.centroids, count, s.naxes);
      }
    } else {
      scores.push_back({"sites", rows_of(s.sites, run.n, s.naxes)});
    }
    // x and scores are locals of this pass of the loop, so the closure takes them over by moving.
    // The writers inside scores still refer to the matrices of the axis set, which outlast the
    // loop.
    analyses.push_back({a.name, [x = std::move(x), scores = std::move(scores)](json_out& writer, int level) {
                          writer.object(x, scores, level);
                        }});
  }
  // The members are all deferred ones, so the small object is empty. The analyses come out in the
  // order of their names, canonical before residual, whatever the order run.
  large.push_back({"analyses", [&analyses](json_out& writer, int level) {
                     writer.object(json::object(), analyses, level);
                   }});
  if (run.tested) {
    json tests = json::array();
    std::vector<const permutation_test*> all;
    for (const permutation_test& t : run.tests.tests) all.push_back(&t);
    for (const permutation_test& t : run.tests.term_tests) all.push_back(&t);
    // k counts over the same joined list as in tests_csv, as seconds_read_back requires.
    for (std::size_t k = 0; k < all.size(); ++k) {
      const permutation_test& t = *all[k];
      const std::string axis = test_axis(run, t);
      tests.push_back({{"test", t.name},
                       {"axis", axis.empty() ? json(nullptr) : json(axis)},
                       {"df", t.df},
                       {"df_residual", t.df_residual},
                       {"inertia", t.inertia},
                       {"residual_inertia", t.residual_inertia},
                       {"F", t.f},
                       {"permutations", t.permutations},
                       {"greater_equal", t.greater_equal},
                       {"p", t.p},
                       {"seed", t.seed},
                       {"term", t.term >= 0 ? json(term_name(run, t.term)) : json(nullptr)},
                       {"seconds", seconds_read_back(run, k)}});
    }
    j["seed"] = o.seed;
    j["tests"] = tests;
  }
  // The writing happens here, with the outermost object at level 0.
  json_out document(out);
  document.object(j, large, 0);
  out << "\n";
}

// Lists only the terms added; a refused candidate is found in the summary. On a line, df, F and p
// belong to the term, while the two R2 are those of the model with all terms up to that step.
std::string selection_csv(const batch_run& run, const selection_result& s) {
  std::string out = "step,term,df,R2,adjusted_R2,F,p,permutations,seed\n";
  int k = 0;
  for (const selection_step& st : s.steps) {
    out += std::to_string(++k) + "," + csv_field(term_name(run, st.term)) + "," + std::to_string(st.df);
    for (double v : {st.r2, st.r2_adjusted, st.f, st.p}) out += "," + number_text(v);
    out += "," + std::to_string(st.permutations) + "," + std::to_string(st.seed) + "\n";
  }
  return out;
}
