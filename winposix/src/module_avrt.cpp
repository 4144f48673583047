// The multimedia class scheduler's entry points ("avrt.dll"). Tasks are
// recorded per thread with their priority; the thread's real scheduling is not
// changed, since the system's scheduling classes have no such tasks.

#include "handles.h"

#include "windows.h"
#include "avrt.h"
#include "winposix/testing.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Gives each request to join a multimedia task a kernel object behind a handle, and keeps its
// priority as plain data that tests can read. Both name variants end in one function that checks
// the name, deals out an index and registers the object; later calls reach it by retaining the
// handle. The live count follows the object's construction and destruction, not the revert call
// itself.
std::atomic<int> liveTasks {0};
std::atomic<DWORD> lastTaskIndex {0};

struct MmTask : winposix::KernelObject
{
	MmTask () { liveTasks++; }
	~MmTask () override { liveTasks--; }
	DWORD threadId = 0;
	std::atomic<int> priority {AVRT_PRIORITY_NORMAL};
};

bool knownTask (const std::string& name)
{
	static const char* const tasks[] = {"Audio", "Capture", "Distribution", "Games", "Playback", "Pro Audio", "Window Manager"};
	// The whole name must match, without regard to case: "pro audio" passes, "Pro" does not.
	for (const char* task : tasks)
		if (strcasecmp (task, name.c_str ()) == 0)
			return true;
	return false;
}

HANDLE setCharacteristics (const std::string& name, LPDWORD taskIndex)
{
	if (!taskIndex)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return nullptr;
	}
	if (!knownTask (name))
	{
		SetLastError (ERROR_INVALID_TASK_NAME);
		return nullptr;
	}
	// Index 0 asks for a new one.
	if (*taskIndex == 0)
		*taskIndex = ++lastTaskIndex;
	// An index the caller passed in is kept as it is, so several threads can name the same one;
	// the object is new for each call.
	auto* task = new MmTask;
	task->threadId = GetCurrentThreadId ();
	return winposix::registerHandle (task);
}

} // namespace

HANDLE AvSetMmThreadCharacteristicsA (LPCSTR taskName, LPDWORD taskIndex)
{
	return setCharacteristics (taskName ? taskName : "", taskIndex);
}

HANDLE AvSetMmThreadCharacteristicsW (LPCWSTR taskName, LPDWORD taskIndex)
{
	std::string name;
	// A null name skips the loop. Characters beyond ASCII become '?', which no known task name
	// contains, so such names are refused.
	for (; taskName && *taskName; ++taskName)
		name += *taskName < 0x80 ? static_cast<char> (*taskName) : '?';
	return setCharacteristics (name, taskIndex);
}

BOOL AvSetMmThreadPriority (HANDLE task, AVRT_PRIORITY priority)
{
	if (priority < AVRT_PRIORITY_VERYLOW || priority > AVRT_PRIORITY_CRITICAL)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	winposix::Retained<MmTask> t (winposix::retainHandleAs<MmTask> (task));
	if (!t)
		return FALSE;
	t->priority = priority;
	return TRUE;
}

BOOL AvRevertMmThreadCharacteristics (HANDLE task)
{
	{
		// Retained only to check that the handle is a task, so another kind of object is not
		// closed here. The scope gives the reference back before CloseHandle.
		winposix::Retained<MmTask> t (winposix::retainHandleAs<MmTask> (task));
		if (!t)
			return FALSE;
	}
	return CloseHandle (task);
}

namespace winposix::testing {

int mmTaskPriority (HANDLE task)
{
	Retained<MmTask> t (retainHandleAs<MmTask> (task));
	// -100 lies outside the accepted priorities, -2 to 2, so it can't be mistaken for one.
	return t ? t->priority.load () : -100;
}

int mmTaskCount () { return liveTasks.load (); }

} // namespace winposix::testing
