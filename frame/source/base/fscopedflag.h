#pragma once
// ScopedFlag: a boolean that is true exactly while a scope runs, also when the
// scope is left early.

class ScopedFlag
{
public:
	explicit ScopedFlag (bool* flag) : flag (flag) { *flag = true; }
	~ScopedFlag () { *flag = false; }

	ScopedFlag (const ScopedFlag&) = delete;
	ScopedFlag& operator= (const ScopedFlag&) = delete;

private:
	bool* flag;
};
