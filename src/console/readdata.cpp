// The data file on the console: the prompt, the file's opening and the same-file check,
// then the data file parser reading from channel 2, with its faults turned into the
// console's diagnostics and messages.
#include "console/readdata.h"

#include <cerrno>
#include <string>

#include "console/console.h"
#include "input/datafile.h"
#include "report/opening.h"
#include "textio/channels.h"
#include "textio/sink.h"
#include "textio/inchannel.h"
#include "textio/texts.h"

namespace {

constexpr int screen = unit_screen;
constexpr int data_unit = unit_data;

const bilingual prompt{"Fichier de donnees?", "Data file?"};
const bilingual same_file{"Le fichier de donnees est aussi le fichier de sortie.",
                          "The data file is also the output file."};
const bilingual not_found{"Fichier de donnees introuvable: ", "Data file not found: "};
const bilingual unreadable_file{"Fichier de donnees illisible: ", "Data file cannot be read: "};
const bilingual too_large{" Matrice Y trop grande. Redimensionnez le programme.",
                          " The Y matrix is too large. Redimension the program."};
const bilingual too_many_x{" La matrice X contient trop de variables explicatives (m > n).",
                           " The X matrix contains too many explanatory variables (m > n)."};
const bilingual too_few_objects{" La matrice Y contient moins de deux objets (n < 2).",
                                " The Y matrix contains fewer than two objects (n < 2)."};
const bilingual no_response{" La matrice Y ne contient aucune variable reponse (p < 1).",
                            " The Y matrix contains no response variable (p < 1)."};
const bilingual count_out_of_range{
    " Nombre hors limites dans le fichier de donnees (n, p ou m).",
    " Count out of range in the data file (n, p or m)."};
const bilingual not_finite{"Valeur non finie pour ", "Value not finite for "};
const bilingual object_no{"objet no ", "object no. "};
const bilingual variable_y{", variable Y no ", ", variable Y no. "};
const bilingual variable_x{", variable X no ", ", variable X no. "};

[[noreturn]] void refuse(const bilingual& message, int lang, int iout) {
  std::string s;
  format_fixed(s, {lit(pick(message, lang))}, {});
  stop_with_lines(iout, s, status_stopped);
}

// A fault of the file's text is the data channel's input/output failure.
[[noreturn]] void unreadable(const list_scanner& s) {
  io_failure(data_unit, scan_context(s.status), scan_error_text(s.status), "list io", false);
}

}  // namespace

void readdata(int& n, int& p, int& m, const int& mdim, double* y, double* x, const int& lang,
              const int& iout) {
  text_line(screen, {pick(prompt, lang)});
  std::string name;
  if (!read_file_name(name)) refuse_long_name(lang);
  // Opened for reading only: a name that names no file creates none.
  if (int err = open_data_file(name)) {
    const bool missing = err == ENOENT || err == ENOTDIR;
    std::string shown = name.substr(0, name.find_last_not_of(' ') + 1);
    refuse_on_screen(pick(missing ? not_found : unreadable_file, lang) + shown, status_io);
  }

  // Nothing has been written to a report file yet: refuse to overwrite the data.
  if (report_is_data_file()) {
    text_line(screen, {pick(same_file, lang)});
    stop_run(nullptr, status_stopped);
  }
  release_report();

  in_channel& data = input_channel(data_unit);
  list_scanner& s = data.scan;
  data_error err;
  const bool counted = parse_counts(data.src, s, n, p, m, err);
  if (!counted && err.fault != data_fault::count_out_of_range) unreadable(s);

  channel_sink report(iout);
  report_data_summary(report, lang, name, n, p, m);

  // A count beyond the 32-bit range stands at its limit: above, the capacity checks
  // refuse it; below, it has its own message.
  if (!counted) {
    const int count = err.variable == 1 ? n : err.variable == 2 ? p : m;
    if (count < 0) refuse(count_out_of_range, lang, iout);
  }
  if (n > mdim || p > mdim) refuse(too_large, lang, iout);
  if (m > n) refuse(too_many_x, lang, iout);
  // The analyses divide by n - 1 and need a response variable.
  if (n < 2) refuse(too_few_objects, lang, iout);
  if (p < 1) refuse(no_response, lang, iout);

  if (!parse_records(data.src, s, n, p, m, y, x, mdim, err)) {
    if (err.fault != data_fault::not_finite) unreadable(s);
    // A value that is not a finite number (1e999 read as infinity) would run through
    // every later step; the run stops naming its object and variable.
    std::string line;
    format_text_line(line, {pick(not_finite, lang), pick(object_no, lang), err.object,
                            pick(err.matrix == 'Y' ? variable_y : variable_x, lang),
                            err.variable});
    stop_with_lines(iout, line, status_stopped);
  }
}
