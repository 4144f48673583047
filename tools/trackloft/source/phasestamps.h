#pragma once
// Phase stamps: the moments one run of the program passes its phases, for the
// upload benchmark. Only when the environment names a file in
// TRACKLOFT_PHASES; each stamp is a read of the steady clock, and the stamps
// are written at once at the end of the run.

// Notes the phase's moment; the name must live for the process (a literal).
// A phase passed more than once is noted each time. Any thread.
void stampPhase (const char* name);
// Writes the stamps to the file, one line each: the name, a tab, the steady
// clock's nanoseconds. Nothing without the variable.
void writePhaseStamps ();

// Notes a figure that is no moment (a duration, a CPU time) in nanoseconds,
// written as a stamp is; its name begins with "figure " to tell it apart.
void stampFigure (const char* name, long long nanoseconds);
// Notes the transfer's times as libcurl measured them (pre-transfer and
// total) and the calling thread's CPU time so far, as figures; the handle is
// the transfer's CURL*.
void stampTransferFigures (void* curl);

// The moment a run of uploads has ended, before its end is told, for the
// sequence test: only when the environment names a file in TRACKLOFT_RUN_END,
// the first run's end writes it and waits until the test removes it (ten
// seconds at most), so a hand-over can come just then.
void holdAtRunEnd ();
