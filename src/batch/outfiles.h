// Writing the output files all or nothing: every file goes first to a temporary file
// beside it, and only when all of them are written are they renamed to their names.
// An interrupt or a termination request meanwhile removes the temporary files.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct output_file {
  std::string path;
  std::string text;
  std::string temporary;  // set by prepare_temporary
  bool written = false;   // the temporary file holds the file already (written elsewhere)
};

// Removes the temporary files on SIGINT, SIGTERM and SIGHUP (then ends with status 1)
// and at exit, however the program ends.
void install_signal_cleanup();

// With a flag (not null), the first of those signals only sets *flag, so that a long
// computation can stop at its next check and the program end in its own way; a second
// one ends the program at once as above. nullptr goes back to ending at once.
void catch_interrupts(std::atomic<bool>* flag);

// Gives f its temporary name beside f.path and registers it for removal. Returns false
// when it cannot be registered (a path too long).
bool prepare_temporary(output_file& f);

// The first of the paths that already exists (as anything), or an empty text.
std::string first_existing(const std::vector<output_file>& files);

// Creates folder and its missing parents. Returns false with error set (the system's
// text) when it cannot, or when the path exists and is not a folder.
bool make_folder(const std::string& folder, std::string& error);

// Writes every file not yet written through its temporary file, then renames them all. Returns false with
// failed (the path) and error (the system's text) set at the first failure; the
// temporary files are then removed and no file has been replaced, unless a rename
// itself failed.
bool write_all(std::vector<output_file>& files, std::string& failed, std::string& error);
