#pragma once
// The stand-in's program entry hands the arguments main received to the
// process layer, which makes GetCommandLineW's text of them, as Windows keeps
// the command line in the process.

namespace winposix {

// Takes main's arguments (the array stays the caller's, for the process's
// life). When GetCommandLineW first makes its text of them, the arguments
// after the program are overwritten with zeros in place: that memory is what
// /proc/<pid>/cmdline shows every local user, and an argument may carry a
// secret (a login redirect's token). From then on GetCommandLineW's text is
// the only copy, which the program may overwrite once it has read it.
void takeProgramArguments (int count, char** arguments);

} // namespace winposix
