#include "gui/app/uctrler.h"

#include "base/fmessenger.h"
#include "base/fthread.h"
#include "base/fupdatehandler.h"

#include <windows.h>

UController* gController = nullptr;

namespace {

// The earliest tick at which the next paced idle pass should start.
uint32 nextIdleTick = 0;

void flushDeferredChanges ()
{
	IUpdateHandler* handler = FObject::getUpdateHandler ();
	IUpdateManager* manager = nullptr;
	if (!handler || handler->queryInterface (IUpdateManager::iid, reinterpret_cast<void**> (&manager)) != kResultOk ||
	    !manager)
		return;
	manager->flushDeferredChanges (nullptr);
	manager->release ();
}

} // namespace

UController::UController ()
: inIdle (false)
, idleSuspended (false)
{
	gController = this;
}

UController::~UController ()
{
	if (gController == this)
		gController = nullptr;
}

bool UController::onIdle (bool pace)
{
	if (idleSuspended)
		return false;
	// A nested pass (from inside an idle listener) only delivers.
	if (!inIdle)
	{
		inIdle = true;
		uint32 now = GetTickCount ();
		if (pace)
		{
			// A tight loop of paced passes runs about one pass per 5 ms.
			if (static_cast<int32> (nextIdleTick - now) > 5)
			{
				FThread::sleep (5);
				now += 5;
			}
			nextIdleTick = now + 10;
		}
		inIdle = false;
	}
	deliverPending ();
	return true;
}

void UController::deliverPending ()
{
	if (idleSuspended)
		return;
	flushDeferredChanges ();
	if (gMessenger)
		gMessenger->deliver ();
	flushDeferredChanges ();
}

bool UController::suspendIdle (bool suspend)
{
	bool previous = idleSuspended;
	idleSuspended = suspend;
	return previous;
}

bool UController::dispatchKeyDown (const UKeyCode& /*key*/)
{
	return false;
}

bool UController::dispatchKeyUp (const UKeyCode& /*key*/)
{
	return false;
}

bool UController::quit (bool /*endingSession*/)
{
	quitting = true;
	return true;
}
