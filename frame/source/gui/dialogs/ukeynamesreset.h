#pragma once
// The translated key names are built once per process; a test that built them
// in another language drops them, so the next build reads the table anew.

void forgetKeyNameTables ();
