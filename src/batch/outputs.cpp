/*
 * Ties a table of output files to the functions that produce their texts, and takes the run's
 * targets from claim to summary line. claim_targets makes and locks the output folder, then plans
 * one entry per table row plus an optional report, and checks them all. After the computation,
 * write_outputs marks each table entry for making, streaming or removal and hands the list to
 * write_all; wrote_line then reads the flags this left. The steps share the vector by position:
 * entry k belongs to table row k, and the report comes last.
 */
#include "batch/outputs.h"

#include <sys/stat.h>

#include <algorithm>
#include <iterator>
#include <utility>

#include "batch/messages.h"
#include "batch/selection.h"
#include "batch/tables.h"
#include "batch/terminal.h"

namespace {

// What the texts are made from, once the run is done.
struct run_outputs {
  // References only: both objects must outlive the write_all call, during which the texts are
  // made.
  const batch_run& run;
  const figure_data& figures;
};

// One file of --out. Its text is made when write_all comes to it, whole (make) or
// written a piece at a time (stream: the tables of a large run are large).
struct output_kind {
  const char* name;
  bilingual when;  // for --help: when a run writes it ("" always)
  // Asked only in write_outputs, when the results exist; the target is claimed and checked
  // beforehand whatever the answer will be.
  bool (*wanted)(const run_outputs&);
  // Each row sets one of make and stream and leaves the other null; write_outputs calls stream
  // whenever make is null, so a row with neither would call a null pointer.
  std::string (*make)(const run_outputs&);
  void (*stream)(const run_outputs&, text_sink&);
};

bool always(const run_outputs&) { return true; }
bool tested(const run_outputs& r) { return r.run.tested; }
// The levels of X's factors in the canonical analysis (none with --analysis residuals).
bool centroids(const run_outputs& r) {
  return has_model_factors(r.run) && r.run.m > 0 && r.run.options.compute != analyses_wanted::residuals;
}
// The biplot needs two axes and something to draw on them; the scree plot one axis.
bool biplot(const run_outputs& r) { return axis_count(r.run) >= 2 && biplot_has_points(r.figures); }
bool scree(const run_outputs& r) { return axis_count(r.run) > 0; }
bool selected(const run_outputs& r) { return r.run.selection != nullptr; }

// The order of the targets, of the writes and of the summary line.
const output_kind table[] = {
    {"eigenvalues.csv", {"", ""}, always, [](const run_outputs& r) { return eigenvalues_csv(r.run); }, nullptr},
    {"sites.csv", {"", ""}, always, nullptr, [](const run_outputs& r, text_sink& out) { write_sites_csv(r.run, out); }},
    {"species.csv", {"", ""}, always, nullptr, [](const run_outputs& r, text_sink& out) { write_species_csv(r.run, out); }},
    {"biplot.csv", {"", ""}, always, [](const run_outputs& r) { return biplot_csv(r.run); }, nullptr},
    {"summary.json", {"", ""}, always, nullptr, [](const run_outputs& r, text_sink& out) { write_summary_json(r.run, out); }},
    {"tests.csv", {"avec --permutations", "with --permutations"}, tested, [](const run_outputs& r) { return tests_csv(r.run); }, nullptr},
    {"tests.svg", {"avec --permutations", "with --permutations"}, tested, [](const run_outputs& r) { return tests_svg(r.figures); }, nullptr},
    {"centroids.csv", {"avec des facteurs dans X", "with factors in X"}, centroids, [](const run_outputs& r) { return centroids_csv(r.run); }, nullptr},
    {"biplot.svg", {"avec deux axes et quelque chose a dessiner", "with two axes and something to draw"}, biplot, [](const run_outputs& r) { return biplot_svg(r.figures); }, nullptr},
    {"eigenvalues.svg", {"avec un axe", "with an axis"}, scree, [](const run_outputs& r) { return eigenvalues_svg(r.figures); }, nullptr},
    {"selection.csv", {"avec --select forward", "with --select forward"}, selected, [](const run_outputs& r) { return selection_csv(r.run, *r.run.selection); }, nullptr},
};

}  // namespace

std::string outputs_help(int lang) {
  // The files of each condition together, in the table's order of first appearance.
  std::vector<std::pair<std::string, std::vector<std::string>>> groups;
  for (const output_kind& kind : table) {
    const std::string when = pick(kind.when, lang);
    // Rows are grouped by the text of their condition, so tests.csv and tests.svg are listed
    // together before a single "with --permutations". The wording must match exactly in each
    // language for rows to share a group.
    auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == when; });
    if (g == groups.end()) g = groups.insert(groups.end(), {when, {}});
    g->second.push_back(kind.name);
  }
  std::string out = pick(bilingual{"Fichiers ecrits dans --out:", "Outputs in --out:"}, lang);
  for (std::size_t k = 0; k < groups.size(); ++k) {
    const auto& names = groups[k].second;
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    out += (k == 0 ? " " : "; ") + list + (groups[k].first.empty() ? "" : " " + groups[k].first);
  }
  out += ".";
  // Lines of at most 90 characters, broken between words.
  std::string wrapped;
  std::size_t line = 0;
  for (std::size_t at = 0; at < out.size();) {
    // The last word has no space after it: find gives npos, which min cuts to the end of the text.
    const std::size_t end = std::min(out.find(' ', at), out.size());
    const std::size_t word = end - at;
    // The 1 counts the joining space: after 85 characters a word of 4 fits (90), one of 5 (91)
    // starts a new line. A word longer than 90 is kept whole on its own line.
    if (line > 0 && line + 1 + word > 90) wrapped += '\n', line = 0;
    else if (line > 0) wrapped += ' ', ++line;
    wrapped.append(out, at, word);
    line += word;
    at = end + 1;
  }
  return wrapped;
}

namespace {

// An empty folder gives the bare name, which also keeps back() from being called on an empty
// string.
std::string in_folder(const std::string& folder, const char* name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::vector<output_file> plan_targets(const batch_options& o) {
  std::vector<output_file> files;
  for (const output_kind& kind : table) {
    files.emplace_back();
    files.back().path = in_folder(o.out, kind.name);
  }
  if (!o.report.empty()) {
    files.emplace_back();
    files.back().path = o.report;
  }
  return files;
}

void check_all(std::vector<output_file>& files, const batch_options& o) {
  std::vector<std::string> inputs;
  for (const std::string* in : {&o.data, &o.y, &o.x})
    if (!in->empty()) inputs.push_back(*in);
  // The lock file is not among the targets, so check_targets cannot catch a report that names it.
  // Device and inode are compared to see through other spellings and links. With force, such a
  // report would be renamed over the lock file and then deleted by finish_run.
  struct stat report_file, lock_file;
  if (!o.report.empty() && ::stat(o.report.c_str(), &report_file) == 0 &&
      ::stat(in_folder(o.out, lock_file_name).c_str(), &lock_file) == 0 &&
      report_file.st_dev == lock_file.st_dev && report_file.st_ino == lock_file.st_ino)
    fail(status_stopped, say(msg::report_is_lock, lang, {o.report}));
  // Only the report may be a device or a pipe. Without a report, npos equals no index, so nothing
  // is allowed in place.
  const target_fault f = check_targets(files, inputs, o.force, o.report.empty() ? std::string::npos : report_target);
  // The cases have no break: each relies on fail not returning.
  switch (f.kind) {
    case target_fault_kind::none: return;
    case target_fault_kind::exists: fail(status_io, say(msg::exists, lang, {f.path}));
    case target_fault_kind::is_input: fail(status_stopped, say(msg::target_is_input, lang, {f.path, f.other}));
    case target_fault_kind::same_target:
      // The report is checked last, so in a clash with an output it is f.path and the output is
      // f.other.
      if (!o.report.empty() && f.path == files[report_target].path)
        fail(status_stopped, say(msg::report_is_output, lang, {f.path, f.other}));
      fail(status_stopped, say(msg::same_target, lang, {f.other, f.path}));
    case target_fault_kind::not_regular: fail(status_stopped, say(msg::not_regular, lang, {f.path}));
    case target_fault_kind::no_folder: fail(status_io, say(msg::cannot_create, lang, {f.path, f.error}));
  }
}

}  // namespace

// One past the last table row: with 11 rows the outputs are 0 to 10 and the report is 11.
const std::size_t report_target = std::size(table);

// The lock comes before the checks, so that another run cannot change the folder between them and
// the writes. It is still held on return, until finish_run.
std::vector<output_file> claim_targets(const batch_options& o) {
  std::string error;
  if (!make_folder(o.out, error)) fail(status_io, say(msg::cannot_make_folder, lang, {o.out, error}));
  switch (lock_folder(o.out, error)) {
    case lock_outcome::locked: break;
    case lock_outcome::in_use: fail(status_stopped, say(msg::folder_in_use, lang, {o.out}));
    case lock_outcome::failed: fail(status_io, say(msg::cannot_lock, lang, {o.out, error}));
  }
  // lock_folder cleared only the output folder; the report's temporary file is made beside the
  // report, perhaps elsewhere.
  if (!o.report.empty()) remove_stale_temporaries_beside(o.report);
  std::vector<output_file> files = plan_targets(o);
  check_all(files, o);
  return files;
}

// Expects the vector from claim_targets, in its order. The functions stored in it refer to the
// local r, so they must not be called after this returns.
void write_outputs(std::vector<output_file>& files, const batch_run& run, const figure_data& figures) {
  const run_outputs r{run, figures};
  for (std::size_t k = 0; k < std::size(table); ++k) {
    const output_kind& kind = table[k];
    output_file& f = files[k];
    // An output this run does not produce is deleted if an earlier run left it, so that old and
    // new results do not mix. check_targets lets such a file through only with force.
    if (!kind.wanted(r)) f.remove = true;
    else if (kind.make) f.make = [&kind, &r] { return kind.make(r); };
    else f.stream = [&kind, &r](text_sink& out) { kind.stream(r, out); };
  }
  std::string failed, error;
  std::vector<std::string> replaced;
  if (!write_all(files, run.options.out, failed, error, replaced)) {
    // Nothing replaced means the old files are intact; otherwise the message lists the paths
    // already replaced or removed.
    if (replaced.empty()) fail(status_io, say(msg::cannot_write, lang, {failed, error}));
    std::string list;
    for (const std::string& name : replaced) list += (list.empty() ? "" : ", ") + name;
    fail(status_io, say(msg::partly_replaced, lang, {failed, error, list}));
  }
}

// To be called after write_outputs, which sets the flags read here. A forced run without
// permutations over an old tests.csv names it as removed and leaves it out of the count; had it
// not existed, written would be false and it would not be mentioned.
std::string wrote_line(const std::vector<output_file>& files, const batch_options& o) {
  std::string list, removed;
  int count = 0;
  for (std::size_t k = 0; k < std::size(table); ++k) {
    const output_file& f = files[k];
    const std::string name = table[k].name;
    if (f.remove) {
      if (f.written) removed += (removed.empty() ? "" : ", ") + name;
      continue;
    }
    list += (list.empty() ? "" : ", ") + name;
    ++count;
  }
  std::string line = say(msg::wrote, lang, {std::to_string(count), o.out, list});
  if (!o.report.empty()) line += say(msg::and_report, lang, {o.report});
  if (!removed.empty()) line += say(msg::and_removed, lang, {removed});
  return line;
}
