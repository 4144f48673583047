#pragma once
// What the program says outside its windows.

// Writes the line (UTF-8, with its line break) to the standard error the
// program was given, else to the console of the program that started it (a
// command prompt), and always to the debugger's log. Any thread.
void tellOnStandardError (const char* line);
