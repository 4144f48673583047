#include "base/fonetime.h"

#include "base/fonetimesaved.h"

#include "base/tarray.h"

namespace {

using ProcedureList = TOrderedArray<OneTimeProcedure*, UOneTimeProcedureSorter>;

constexpr int32 kListCapacity = 64;
constexpr int32 kListGrowStep = 64;

// Constant-initialised, so records of any file may register before this file's
// own static initialisers have run.
constinit ProcedureList* gStartupList = nullptr;
constinit ProcedureList* gExitList = nullptr;
constinit bool gStarted = false;

void deleteList (ProcedureList*& list)
{
	delete list;
	list = nullptr;
}

// Takes the first record off the list when its priority is at most limit.
// The record leaves the list before it runs, so that a procedure may register
// further records (they take their place by priority and run in this pass when
// the limit allows) or end the lists without the walk losing its place.
OneTimeProcedure* takeNext (ProcedureList* list, uint32 limit)
{
	if (!list || list->getCount () == 0)
		return nullptr;
	OneTimeProcedure* record = list->at (0);
	if (record->getPriority () > limit)
		return nullptr;
	list->removeAt (0);
	return record;
}

} // namespace

OneTimeProcedure::OneTimeProcedure (bool atStartup, Function function, const char8* name, uint32 priority)
: name (name), priority (priority), function (function)
{
	ProcedureList*& list = atStartup ? gStartupList : gExitList;
	if (!list)
		list = new (std::nothrow) ProcedureList (kListCapacity, kListGrowStep);
	if (list)
		list->add (this);
}

bool OneTimeProcedure::runStartup (uint32 limit)
{
	gStarted = true;
	while (OneTimeProcedure* record = takeNext (gStartupList, limit))
	{
		if (record->function && !record->function ())
		{
			deleteList (gStartupList);
			return false;
		}
	}
	// Records above the limit wait for a later run; an empty list goes.
	if (gStartupList && gStartupList->getCount () == 0)
		deleteList (gStartupList);
	return true;
}

bool OneTimeProcedure::runExit ()
{
	if (gStarted)
	{
		while (OneTimeProcedure* record = takeNext (gExitList, UINT32_MAX))
			if (record->function)
				record->function ();
	}
	deleteList (gExitList);
	return true;
}

void OneTimeProcedure::discardAll ()
{
	deleteList (gStartupList);
	deleteList (gExitList);
}

namespace {

ProcedureList* copyList (ProcedureList* list)
{
	if (!list)
		return nullptr;
	auto* copy = new (std::nothrow) ProcedureList (kListCapacity, kListGrowStep);
	if (copy)
		for (int32 i = 0; i < list->getCount (); i++)
			copy->add (list->at (i));
	return copy;
}

} // namespace

OneTimeListsSaved::OneTimeListsSaved ()
: startup (copyList (gStartupList)),
  exit (copyList (gExitList)),
  started (gStarted)
{}

OneTimeListsSaved::~OneTimeListsSaved ()
{
	deleteList (gStartupList);
	deleteList (gExitList);
	gStartupList = static_cast<ProcedureList*> (startup);
	gExitList = static_cast<ProcedureList*> (exit);
	gStarted = started;
}
