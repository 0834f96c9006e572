// Writing the output files all or nothing, and only the files that were asked for.
//
// The output folder is locked for the run (a lock file in it, held from the first check
// of its files to the last rename), so two runs never mix their files there. Every
// target is checked before anything is computed: it must not be an input, another
// target, a folder or a link. Every file goes first to a temporary file created
// exclusively beside it (never through a link planted there), and only when all of them
// are written are they renamed to their names. A report to a device or a pipe
// (/dev/null, /dev/stdout) is written into it just before the renames, never replaced.
// A signal that ends the process meanwhile removes the temporary files, the lock file
// and the folders the run created; those a killed process leaves are removed by the
// next run in the folder.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// A text written to its file as it is made, a piece at a time (about a megabyte held at
// most), so that a large output is never held whole.
class text_sink {
 public:
  explicit text_sink(int fd) : fd_(fd) {}
  void append(std::string_view text);
  text_sink& operator<<(std::string_view text) {
    append(text);
    return *this;
  }
  // Writes what is held. False, with errno set, when a write failed (then or before:
  // after a failure nothing more is written).
  bool finish();

 private:
  void spill();
  int fd_;
  std::string held_;
  int error_ = 0;
};

struct output_file {
  std::string path;
  std::string text;
  std::string temporary;  // set by create_temporary
  bool written = false;   // the temporary file holds the file already (written elsewhere)
  bool in_place = false;  // a device or a pipe: written into, never replaced (set by check_targets)
  bool remove = false;    // not written by this run: an old file of that name is removed
                          // (write_all then sets written when there was one)
  // When set, makes the text when write_all comes to the file, which then lets it go:
  // the run holds one output text at a time, not all of them.
  std::function<std::string()> make;
  // When set (in place of make), writes the text into the file piece by piece.
  std::function<void(text_sink&)> stream;
};

// Removes the run's temporary files, lock file and new folders on every catchable signal
// that ends the process (those ignored at start stay ignored), then ends with status 1;
// the temporary files also at exit, however the program ends.
void install_signal_cleanup();

// With a flag (not null), the first of those signals only sets *flag, so that a long
// computation can stop at its next check and the program end in its own way; a second
// one ends the program at once as above. nullptr goes back to ending at once.
void catch_interrupts(std::atomic<bool>* flag);

// Creates folder and its missing parents, remembering those it created. Returns false
// with error set (the system's text) when it cannot, or when the path exists and is not
// a folder.
bool make_folder(const std::string& folder, std::string& error);

// The name of the lock file in the output folder.
extern const char lock_file_name[];

enum class lock_outcome { locked, in_use, failed };
// Takes the run's exclusive lock on the folder (made by make_folder), then removes the
// temporary files that processes no longer running left there.
lock_outcome lock_folder(const std::string& folder, std::string& error);

// Removes the temporary files that processes no longer running left in the folder of path.
void remove_stale_temporaries_beside(const std::string& path);

// The end of the run: the lock file is removed and the lock released; after a failure,
// the folders make_folder created are removed too (when they are empty).
void finish_run(bool succeeded);

// What check_targets found wrong with a target.
enum class target_fault_kind { none, exists, is_input, same_target, not_regular, no_folder };
struct target_fault {
  target_fault_kind kind = target_fault_kind::none;
  std::string path;   // the target
  std::string other;  // the input or the other target it is the same file as
  std::string error;  // no_folder: the system's text
};
// Checks every target against the inputs and the other targets, by the identity of the
// files (device and inode) and of their folders: none may be an input or another target;
// one that exists must be a regular file (replaced only with force) or, for a target
// allowed in place, a device or a pipe (in_place is then set); its folder must exist.
// Targets in a folder that does not exist yet (the output folder) are compared by name.
target_fault check_targets(std::vector<output_file>& files, const std::vector<std::string>& inputs,
                           bool force, std::size_t in_place_allowed);

// Creates f's temporary file exclusively beside f.path (or in `folder` when f is written
// in place), registered for removal. Returns its descriptor, or -1 with errno set.
int create_temporary(output_file& f, const std::string& folder);

// Writes f's text (make or stream) into its new temporary file (see create_temporary) and
// syncs it; sets f.written. False with err (errno) set when it cannot be created, written,
// synced or closed (the temporary stays registered for removal).
bool write_temporary(output_file& f, const std::string& folder, int& err);

// Writes every file not yet written through its temporary file, then copies those
// written in place into their device or pipe, renames the others and removes the old
// files of those marked remove. Returns false with failed (the path) and error (the
// system's text) set at the first failure; the temporary files are then removed, and
// replaced lists the files already replaced (none unless a rename itself failed).
bool write_all(std::vector<output_file>& files, const std::string& folder, std::string& failed,
               std::string& error, std::vector<std::string>& replaced);
