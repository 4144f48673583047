#pragma once
// What the program says outside its windows, and the copies of its command
// line that must not keep a login redirect's token.

// Writes the line (UTF-8, with its line break) to the standard error the
// program was given, else to the console of the program that started it (a
// command prompt), and always to the debugger's log. Any thread.
void tellOnStandardError (const char* line);

// Overwrites the argument part of the copies of the command line that the
// program does not read with zeros: GetCommandLineA's text, the C runtime's
// own command lines and argument vectors (narrow, and wide where it made
// them); the program's path stays. GetCommandLineW's text, which the frame
// reads, is the frame's to wipe once it has read it. Nothing on the
// stand-in, whose entry zeroes main's arguments itself.
void wipeNarrowCommandLines ();

// Whether the program's work has begun (its application is being made):
// before that nothing can have been uploaded. Any thread.
bool workHasBegun ();
