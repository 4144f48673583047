#pragma once
// The one-time lists kept aside and put back, so that a test may run or drop
// them and leave the process's own records for the tests after it.
#include "base/ftypes.h"

class OneTimeListsSaved
{
public:
	// Copies both lists and the start-up mark as they stand.
	OneTimeListsSaved ();
	// Puts the copies back in place of whatever the lists have become.
	~OneTimeListsSaved ();
	OneTimeListsSaved (const OneTimeListsSaved&) = delete;
	OneTimeListsSaved& operator= (const OneTimeListsSaved&) = delete;

private:
	void* startup;
	void* exit;
	bool started;
};
