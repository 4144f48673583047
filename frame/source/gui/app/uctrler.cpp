/*
 * Runs the life of a GUI program on Windows: the constructor makes the desktop, fills in the
 * program's folders and starts the platform, run enters the native loop, and the destructor takes
 * it all down in a fixed order. Native events arrive through the platform object, while posted
 * messages, deferred changes and handed-over releases are worked off by the idle pass and partly
 * by the event-pumping methods. A quit request must pass the application and the desktop before it
 * sets the quitting flag and ends the loop. Busy-window, pacing and folder state is file-level, so
 * it belongs to the process; two locks guard the idle lists and the release list.
 */
#include "gui/app/uctrler.h"

#include "base/fwidechar.h"
#include "gui/app/upopupwindow.h"

#include "gui/app/uapp.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umenubar.h"
#include "gui/dialogs/uprogressdialog.h"
#include "gui/draw/uscheme.h"
#include "gui/os/win/mseventhandler.h"
#include "gui/utranslator.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fthread.h"
#include "base/fupdatehandler.h"
#include "collect/cmstring.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <shlobj.h>
#include <windows.h>

UController* gController = nullptr;

// constinit fixes the identifiers before any dynamic initialisation runs, so static objects such
// as the class records below can use them whatever the order of start-up.
constinit const FUID IIdleHandler::iid (0x6C1B7E20, 0x3D9A4F51, 0x8E02B6C4, 0x17F5A93D);
constinit const FUID IKeyHandler::iid (0x2A94D0E3, 0x71C64B8F, 0xA3E85D10, 0x5B6F2C49);
constinit const FUID IApplicationController::iid (0x94E3A1C7, 0x5F2B4D08, 0xB61C7E93, 0x0A4D8F26);
constinit const FUID IApplicationController::iid2 (0x3B7D2E58, 0xC0A44F19, 0x8D56E2B7, 0x61F09C34);

namespace {

// The text object of a message attribute or a list entry; null for anything else.
CmString* asText (CmObject* object)
{
	return object && object->isKindOf (CmString::classID ()) ? static_cast<CmString*> (object) : nullptr;
}

// --- Process-wide state of the controller

uint32 guiThreadId = 0;
// The earliest tick at which the next paced idle pass should start.
uint32 nextIdleTick = 0;
// Held with a reference of its own while it is the busy window.
UWindow* busyWindow = nullptr;
// The busy dialog gets the address of this flag; onIdle ends the busy window once it reads true.
bool busyAbort = false;
bool servingBusyWindow = false;
FTranslatedString busyTitle ("Application Disabled");
uint32 lastQuickPass = 0;
uint32 lastFullPass = 0;
bool noEventFlush = false;
bool platformStartupFailed = false;

// A function-local static is built on first call, so a handler can be added before any controller
// exists. The array outlives the controller, while the lock that guards it belongs to the
// controller.
TArray<IIdleHandler*>& idleHandlers ()
{
	static TArray<IIdleHandler*> handlers (0, 10);
	return handlers;
}

// --- The program's folders and names

HINSTANCE moduleHandle = nullptr;
// Read during platform start-up, which the constructor runs, so a change has to come before the
// controller is made.
bool createFolders = true;

String& programFileName ()
{
	static String name;
	return name;
}

String& makerFolderName ()
{
	static String name (u"Zelmorith");
	return name;
}

FNPath& sharedFolder ()
{
	static FNPath path (FPath::kFolder);
	return path;
}

constexpr uint32 kModulePathSize = 1024;
constexpr uint32 kTempPathSize = 260;
constexpr uint32 kShellFolderSize = 1024;
constexpr DWORD kNameSize = 256;

IPlatformEvents* platform ()
{
	return MsEventHandler::instance ();
}

void flushDeferredChanges ()
{
	IUpdateHandler* handler = FObject::getUpdateHandler ();
	// queryInterface hands out a reference, which the release at the end gives back. Without an
	// update handler, or with one that offers no IUpdateManager, there is nothing to flush.
	IUpdateManager* manager = nullptr;
	if (!handler || handler->queryInterface (IUpdateManager::iid, reinterpret_cast<void**> (&manager)) != kResultOk ||
	    !manager)
		return;
	manager->flushDeferredChanges (nullptr);
	manager->release ();
}

// A folder the program keeps its own files in is made when it is missing.
void makeFolderWhenMissing (FNPath& folder)
{
	if (createFolders && nativeFileSystem && !nativeFileSystem->exists (&folder))
		nativeFileSystem->createFolder (&folder);
}

// The controller interface for the class registry: the running controller's,
// or null without one.
FUnknown* createControllerInterface ()
{
	if (!gController)
		return nullptr;
	IApplicationController* controller = gController;
	controller->addRef ();
	return controller;
}

// Two records with the same factory, so a lookup by either identifier ends at the one running
// controller.
MetaClass controllerRecord (nullptr, &createControllerInterface, IApplicationController::iid);
MetaClass controllerRecord2 (nullptr, &createControllerInterface, IApplicationController::iid2);

} // namespace

// ---- Construction ---------------------------------------------------------------------------------------------

UController::UController (int32 mode)
: quitting (false)
, active (true)
, mouseTracking (false)
, inIdle (false)
, idleSuspended (false)
, inMenuLoop (false)
, sendingIdle (false)
, viewFlag (false)
, modifiers (0)
, dragDelay (200)
, menuBar (nullptr)
, listenerLock (nullptr)
, idleListeners (0, 10)
, releaseLock (nullptr)
, mousePosition (0, 0)
, mouseButtons (0)
, doubleClickState (-1)
, dragDetected (false)
, currentKey ()
, keyHandlers (0, 10)
{
	releaseList.ownership = 1;
	// Set before the desktop and the platform are made, so code that runs inside their start-up
	// can already reach the controller.
	gController = this;
	guiThreadId = GetCurrentThreadId ();
	// Both locks must exist before the desktop is made: anything that adds an idle listener or
	// hands over an object during its construction locks them.
	listenerLock = new FLock ("FLock");
	releaseLock = new FLock ("FLock");
	new UDesktop;
	platformStartupFailed = false;
	if (!startupPlatform (mode))
	{
		// With this flag set, run returns at once and quit answers true without asking anyone.
		quitting = true;
		platformStartupFailed = true;
		OneTimeProcedure::discardAll ();
	}
}

UController::~UController ()
{
	// A "Quit" or notification still queued must not reach a controller that is gone.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
	// Exit procedures run while the menu bar, the desktop and the platform are still there for
	// them to use.
	OneTimeProcedure::runExit ();
	if (menuBar)
	{
		// After a normal run the bar has been unrealized once already, and after a failed start-up
		// it was not realized by run, so unrealize has to accept a bar that is not in the native
		// menu.
		menuBar->unrealize ();
		menuBar->release ();
		menuBar = nullptr;
	}
	// The busy window must not outlive the desktop it belongs to.
	if (busyWindow)
		endBusyWindow ();
	// The platform learns whether its start-up had failed. shutdownPlatform makes the same call,
	// so this may be the second one.
	platform ()->shutdown (platformStartupFailed);
	delete gDesktop;
	gDesktop = nullptr;
	keyHandlers.removeAll ();
	releaseList.removeAll ();
	// The application's default schemes go with the controller.
	UScheme::setMainScheme (nullptr);
	UScheme::setDialogScheme (nullptr);
	UScheme::setSystemScheme (nullptr);
	// The locks go after the desktop and the schemes, whose teardown may still hand over objects
	// or remove listeners.
	delete listenerLock;
	delete releaseLock;
	if (gController == this)
		gController = nullptr;
}

tresult UController::queryInterface (const uint8* iid, void** obj)
{
	// Both identifiers give the same pointer. The cast matters because the class has two bases,
	// and the interface part does not start where the CmObject part does. No addRef is needed, as
	// it counts nothing here.
	if (IApplicationController::iid == iid || IApplicationController::iid2 == iid)
	{
		*obj = static_cast<IApplicationController*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

CmObject* UController::clone ()
{
	return nullptr;
}

// ---- Messages -------------------------------------------------------------------------------------------------

int32 UController::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	if (message->isMessage ("Notification"))
	{
		// A message without a usable text shows nothing but still counts as handled.
		if (CmString* text = asText (message->getObject ("Text")))
			UAlertController::showAlert (text->text16 (), 0, nullptr, nullptr, nullptr, nullptr);
		return 1;
	}
	if (message->isMessage ("PopupMessage"))
	{
		// The duration travels as a 64-bit value and is cut back to 32 bits here: a posted -1 is
		// stored as 64-bit -1, becomes 0xFFFFFFFF and ends as -1 again.
		if (CmString* text = asText (message->getObject ("Text")))
			UPopupWindow::showPopupMessage (String (text->text16 ()).text8 (),
			                                int32 (uint32 (message->getInt64 ("Duration"))));
		return 1;
	}
	if (message->isMessage ("Quit"))
	{
		// The result is dropped: a refused quit is still a handled message, and the program simply
		// goes on.
		quit (nullptr);
		return 1;
	}
	return 0;
}

void UController::postQuit ()
{
	if (gMessenger)
		gMessenger->post (static_cast<CmObject*> (this), new FMessage ("Quit"));
}

void UController::postNotification (const char16* text)
{
	// Posting gives the message to the messenger; only when there is none does this method release
	// it. A null text is sent as an empty one.
	FMessage* message = new FMessage ("Notification");
	message->setObject ("Text", new CmString (text ? text : u""), true);
	if (gMessenger)
		gMessenger->post (static_cast<CmObject*> (this), message);
	else
		message->release ();
}

void UController::postPopupMessage (const char16* text, int32 duration)
{
	FMessage* message = new FMessage ("PopupMessage");
	message->setObject ("Text", new CmString (text ? text : u""), true);
	message->setInt64 ("Duration", duration);
	if (gMessenger)
		gMessenger->post (static_cast<CmObject*> (this), message);
	else
		message->release ();
}

// ---- Run and quit ---------------------------------------------------------------------------------------------

void UController::run (UApplication* application)
{
	if (quitting)
		return;
	if (menuBar)
		menuBar->realize ();
	// Activation runs application code, which may already quit. That is why the flag is tested
	// again before the loop is entered.
	platform ()->activate (application);
	if (!quitting)
	{
		platform ()->run ();
		// Objects handed over by the last events have no further idle pass to release them.
		drainReleaseList ();
	}
	if (menuBar)
		menuBar->unrealize ();
}

void UController::drainReleaseList ()
{
	// The list is taken out under the lock and released outside it: a
	// destructor may wait for a thread that hands an object over itself.
	// What a release hands over goes in the same loop.
	for (;;)
	{
		CmLinkedList taken;
		{
			FGuard guard (*releaseLock);
			// The only way out of the loop: an empty list, seen under the lock. Objects added by
			// the releases below are therefore found in the next round.
			if (releaseList.getCount () == 0)
				return;
			while (CmObject* object = releaseList.removeFirst ())
				taken.add (object);
		}
		while (CmObject* object = taken.removeFirst ())
			object->release ();
	}
}

bool UController::quit (UWindow* window)
{
	if (quitting)
		return true;
	// The application is asked before any window is closed, so its refusal leaves the desktop
	// untouched.
	if (gApplication && !gApplication->canQuit (window))
		return false;
	// When closing the windows itself leads here, the desktop is already at work and is not asked
	// to close them a second time.
	if (gDesktop && !gDesktop->isClosingAllWindows () && !gDesktop->closeAllWindows ())
		return false;
	// Set only after both have agreed; a refusal leaves the flag false and the loop running.
	quitting = true;
	platform ()->quit ();
	return true;
}

// ---- Idle processing ------------------------------------------------------------------------------------------

bool UController::onIdle (bool pace)
{
	if (idleSuspended)
		return false;
	// A nested pass (from inside an idle listener) sends no second "Idle".
	if (!inIdle)
	{
		inIdle = true;
		uint32 now = GetTickCount ();
		// Example: at tick 1000 with the next pass due at 1008, the distance 8 is above 5, so the
		// pass sleeps, counts itself as tick 1005 and sets the next to 1015. A pass that follows
		// at once sees a distance of 10 and sleeps again. The signed difference stays right when
		// the tick count wraps to zero.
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
		if (gDesktop)
			gDesktop->onIdle (now);

		// The lock is held through all the callbacks, so another thread that adds or removes a
		// handler waits until they have returned. A callback that adds a listener takes the same
		// lock again on this thread, which relies on FLock letting its holder in.
		listenerLock->lock ();
		sendingIdle = true;
		if (idleListeners.getCount () > 0)
		{
			FMessage* message = new FMessage ("Idle");
			// Ticks from 0x80000000 up arrive as negative numbers; a listener gets the tick back
			// by casting to uint32.
			message->setInt64 ("CurrentTicks", static_cast<int32> (now));
			// The count is read again each step: listeners added meanwhile are reached.
			for (int32 i = 0; i < idleListeners.getCount (); i++)
				if (CmObject* listener = idleListeners.at (i))
					listener->handleMessage (message);
			message->release ();
		}
		TArray<IIdleHandler*>& handlers = idleHandlers ();
		for (int32 i = 0; i < handlers.getCount (); i++)
			if (IIdleHandler* handler = handlers.at (i))
				handler->onIdle ();
		sendingIdle = false;
		listenerLock->unlock ();
		// Cleared before the releases and deliveries below: a message handler that opens its own
		// event loop still gets full idle passes with "Idle" sent.
		inIdle = false;
	}

	drainReleaseList ();
	deliverPending ();

	// Only the outermost pass serves the busy window: the event it waits for
	// may be the frame's timer, whose pass would otherwise wait again, one
	// level deeper each time.
	if (busyWindow && !servingBusyWindow)
	{
		servingBusyWindow = true;
		platform ()->waitAndDispatch ();
		servingBusyWindow = false;
		// Both are read after the dispatch, because the event just served may have set the abort
		// flag or ended the busy window.
		if (busyAbort && busyWindow)
			endBusyWindow ();
	}
	return true;
}

void UController::postIdlePass ()
{
	// The timer's own message: the frame's procedure runs the pass. With no
	// callback in lParam it goes to that procedure, as Windows documents.
	if (HWND frame = frameWindow)
		PostMessageW (frame, WM_TIMER, kFrameTimerID, 0);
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

bool UController::hasPendingEvents ()
{
	return platform ()->hasPendingEvents ();
}

bool UController::processEvents ()
{
	// Mouse-following loops read the modifiers of this moment.
	refreshModifiers ();
	// Native events come first, one for each call; posted messages wait until the queue is empty.
	// Since an event is known to be waiting, the dispatch does not block.
	if (platform ()->hasPendingEvents ())
	{
		platform ()->waitAndDispatch ();
		return !quitting;
	}
	if (gMessenger)
		gMessenger->deliver ();
	flushDeferredChanges ();
	return true;
}

bool UController::dispatchOneEvent ()
{
	platform ()->waitAndDispatch ();
	return !quitting;
}

void UController::flushAllEvents ()
{
	if (noEventFlush)
		return;
	while (platform ()->hasPendingEvents ())
		platform ()->waitAndDispatch ();
	if (gMessenger)
		gMessenger->deliver ();
	flushDeferredChanges ();
}

void UController::setNoEventFlush (bool state)
{
	noEventFlush = state;
}

void UController::keepResponsive ()
{
	// The unsigned differences below stay right when the tick count wraps.
	uint32 now = GetTickCount ();
	uint32 sinceQuick = now - lastQuickPass;
	uint32 sinceFull = now - lastFullPass;
	// A click on a Cancel button is served at once.
	bool buttonWaiting = (HIWORD (GetQueueStatus (QS_MOUSEBUTTON)) & QS_MOUSEBUTTON) != 0;
	// Examples without a waiting button: 30 ms after the last quick pass nothing happens; at 60
	// ms, with the last full pass 100 ms ago, a quick pass runs; at 60 ms and 300 ms, with an
	// event waiting, that one event is dispatched.
	if (sinceQuick <= 49 && !buttonWaiting)
		return;
	// Marks the pass as nested, so a timer tick served below does not send "Idle" to the listeners
	// in the middle of the long work. The former value is put back at the end, as the caller may
	// itself be an idle listener.
	bool wasInIdle = setInIdle (true);
	// Waiting for an event here would hold the long work until the next
	// timer tick or input.
	if ((sinceFull <= 250 || !platform ()->hasPendingEvents ()) && !buttonWaiting)
	{
		flushDeferredChanges ();
		flushEvents ();
		// The clock is read again so that the time spent in the pass does not count towards the
		// next interval.
		lastQuickPass = GetTickCount ();
	}
	else
	{
		platform ()->waitAndDispatch ();
		lastQuickPass = lastFullPass = GetTickCount ();
	}
	setInIdle (wasInIdle);
}

// ---- Menu bar, listeners, handlers ----------------------------------------------------------------------------

void UController::setMenuBar (UMenuBar* bar)
{
	UMenuBar* old = menuBar;
	if (old)
		old->unrealize ();
	menuBar = bar;
	// A first bar is put into the native menu by run.
	if (bar && old)
		bar->realize ();
}

void UController::addIdleListener (CmObject* listener)
{
	// The list holds bare pointers: a listener must be removed before it is destroyed. One added
	// twice gets the message twice.
	FGuard guard (*listenerLock);
	idleListeners.add (listener);
}

void UController::removeIdleListener (CmObject* listener)
{
	FGuard guard (*listenerLock);
	int32 index = -1;
	// Takes out the first match only, so each add needs a remove of its own. An unknown listener
	// changes nothing.
	for (int32 i = 0; i < idleListeners.getCount (); i++)
		if (idleListeners.at (i) == listener)
		{
			index = i;
			break;
		}
	if (index >= 0)
		idleListeners.removeAt (index);
}

void UController::releaseLater (CmObject* object)
{
	if (!object)
		return;
	FGuard guard (*releaseLock);
	releaseList.add (object);
}

void UController::addKeyHandler (IKeyHandler* handler)
{
	// No lock, unlike the idle lists: key handlers belong to the GUI thread.
	keyHandlers.add (handler);
}

void UController::removeKeyHandler (IKeyHandler* handler)
{
	keyHandlers.remove (handler);
}

tresult UController::addIdleHandler (IIdleHandler* handler)
{
	// The process-wide handlers share the listener lock because onIdle walks both lists under it.
	FGuard guard (*listenerLock);
	idleHandlers ().add (handler);
	return kResultOk;
}

tresult UController::removeIdleHandler (IIdleHandler* handler)
{
	FGuard guard (*listenerLock);
	return idleHandlers ().remove (handler) ? kResultOk : kInvalidArgument;
}

// Virtual, so an override also sees the key-up that setActive sends for a held key.
bool UController::dispatchKeyDown (const UKeyCode& key)
{
	return onKeyDown (key);
}

bool UController::dispatchKeyUp (const UKeyCode& key)
{
	return onKeyUp (key);
}

// ---- The current event and the application's state ------------------------------------------------------------

void UController::setActive (bool state)
{
	if (!gController || !gApplication || active == state)
		return;
	active = state;
	if (!state)
	{
		// Key releases go to another program once this one is inactive, so bits left set would
		// seem held down after the return.
		modifiers = 0;
		if (currentKey.character != 0 || currentKey.virtualKey != 0)
		{
			// A copy, since the routing may change currentKey while the key-up is still being
			// handled.
			UKeyCode key = currentKey;
			dispatchKeyUp (key);
		}
	}
	gApplication->activate (state);
	if (gDesktop)
		gDesktop->activated (state);
}

void UController::setMouseEvent (const Point& where, uint16 buttons)
{
	mousePosition = where;
	mouseButtons = buttons;
	doubleClickState = -1;
	dragDetected = false;
}

uint16 UController::getPhysicalMouseButtons ()
{
	return static_cast<uint16> (platform ()->getMouseButtons ());
}

bool UController::setMouseTracking (bool state)
{
	bool previous = mouseTracking;
	mouseTracking = state;
	return previous;
}

bool UController::suspendIdle (bool suspend)
{
	// Callers put the answered value back rather than a plain false, so an inner suspension does
	// not end an outer one.
	bool previous = idleSuspended;
	idleSuspended = suspend;
	return previous;
}

bool UController::setInIdle (bool state)
{
	bool previous = inIdle;
	inIdle = state;
	return previous;
}

void UController::setModifier (uint32 bit, bool state)
{
	// Example: with Shift and Ctrl held the bits are 5; clearing bit 1 leaves 4.
	modifiers = state ? (modifiers | bit) : (modifiers & ~bit);
}

void UController::refreshModifiers ()
{
	modifiers = platform ()->getModifiers ();
}

void UController::cancelMode ()
{
	platform ()->cancelMode ();
}

void UController::enableScreenSaver (bool on)
{
	platform ()->enableScreenSaver (on);
}

void UController::shutdownPlatform ()
{
	platform ()->shutdown (platformStartupFailed);
}

void UController::waitUntil (uint32 tick)
{
	// The signed difference copes with the wrap: for target 5 at tick 0xFFFFFFFB it is 10. A tick
	// already past gives a negative value and returns at once. A target must lie less than 2^31 ms
	// ahead, about 24.8 days.
	int32 left = static_cast<int32> (tick - GetTickCount ());
	if (left > 0)
		FThread::sleep (static_cast<uint32> (left));
}

// ---- IApplicationController -----------------------------------------------------------------------------------

bool UController::flushEvents ()
{
	refreshModifiers ();
	platform ()->flushEvents ();
	return true;
}

void UController::setWaitCursor (bool show)
{
	if (gDesktop)
		gDesktop->setWaitCursor (show);
}

bool UController::isWaitCursorShown ()
{
	return gDesktop && gDesktop->isWaitCursorShown ();
}

void UController::showMousePointer (bool show)
{
	if (gDesktop)
		gDesktop->showMousePointer (show);
}

tresult UController::beginBusyWindow (const char16* title)
{
	if (busyWindow)
		return kResultFailed;
	// Cleared before the dialog gets the address, or an abort left from earlier would end the new
	// window on its first idle pass.
	busyAbort = false;
	const char16* shown = title ? title : busyTitle.get ();
	UProgressDialog* dialog = new (std::nothrow) UProgressDialog (shown, &busyAbort, UProgressDialog::kBusy);
	if (!dialog)
		return kResultFailed;
	// The busy window keeps the creation reference; closing it gives that up.
	busyWindow = dialog;
	// This extra reference pairs with the release in endBusyWindow and keeps the window valid
	// there after it has closed.
	busyWindow->addRef ();
	dialog->show ();
	return kResultOk;
}

tresult UController::beginBusyWindowWith (FUnknown* window)
{
	if (busyWindow)
		return kResultFailed;
	IWindow* asked = nullptr;
	if (!window || window->queryInterface (IWindow::iid, reinterpret_cast<void**> (&asked)) != kResultOk || !asked)
		return kInvalidArgument;
	UWindow* given = UWindow::castFrom (asked);
	// The queried reference can go at once: the caller's own keeps the window alive until the
	// addRef below.
	asked->release ();
	if (!given)
		return kInvalidArgument;
	// Held while it is the busy window, so closing it from elsewhere leaves
	// no dangling busy window.
	busyWindow = given;
	busyWindow->addRef ();
	given->show ();
	given->setModal (true);
	return kResultOk;
}

tresult UController::endBusyWindow ()
{
	if (!busyWindow)
		return kResultFailed;
	UWindow* window = busyWindow;
	// Cleared before closing, so code that runs during the close finds no busy window and cannot
	// end it twice.
	busyWindow = nullptr;
	window->closeWindow ();
	// beginBusyWindowWith does not reset the flag, so a true left here would end the next window
	// given to it on its first idle pass. The type test after the close is possible because the
	// reference is still held.
	if (window->isKindOf ("UProgressDialog"))
		busyAbort = false;
	window->release ();
	return kResultOk;
}

UWindow* UController::getBusyWindow ()
{
	return busyWindow;
}

void UController::runPopupLoop (UWindow* window)
{
	if (!window)
		return;
	platform ()->enterModalWait (true);
	window->addRef ();
	// The closing flag is the only condition looked at; the quitting flag alone does not end this
	// loop.
	while (!window->hasWindowFlag (UWindow::kClosing))
		platform ()->waitAndDispatch ();
	platform ()->enterModalWait (false);
	window->release ();
}

bool UController::isModal ()
{
	return gDesktop && gDesktop->isInModalState ();
}

void UController::sleep (uint32 milliseconds)
{
	FThread::sleep (milliseconds);
}

uint32 UController::getTickCount ()
{
	return GetTickCount ();
}

bool UController::isGuiThread ()
{
	return GetCurrentThreadId () == guiThreadId;
}

bool UController::isEscapePressed ()
{
	return platform ()->isEscapePressed ();
}

bool UController::isDoubleClick ()
{
	// The platform call may wait for a second click, so a repeated question is answered from the
	// stored state until setMouseEvent resets it.
	if (doubleClickState == -1)
		doubleClickState = platform ()->waitForDoubleClick () ? 2 : 1;
	return doubleClickState == 2;
}

bool UController::isDragGesture ()
{
	if (dragDetected)
		return true;
	int32 limit = dragDelay;
	uint16 buttons = mouseButtons;
	// Position and buttons are copied, because the events flushed in the loop may record a newer
	// mouse event.
	Point start = mousePosition;
	auto outside = [&start] (const Point& where, int32 reach) {
		// A square with its edge inside: from x 100 and reach 20, positions 80 to 120 do not count
		// as moved, 121 does.
		return where.x < start.x - reach || where.x > start.x + reach || where.y < start.y - reach ||
		       where.y > start.y + reach;
	};
	// Within the delay only a move beyond 20 pixels starts a drag; later any
	// move beyond 1 pixel does.
	uint32 t0 = GetTickCount ();
	// Letting go, or pressing a further button, ends the measuring without a drag. So does a
	// recorded event with no button, at once.
	while (buttons != 0 && platform ()->getMouseButtons () == buttons)
	{
		// With the default delay of 200 ms, a move of 5 pixels is no drag after 150 ms but is one
		// after 201 ms. A delay of zero or less makes the small reach count from the start.
		bool late = limit <= 0 || GetTickCount () - t0 > static_cast<uint32> (limit);
		Point where;
		platform ()->getMousePosition (where);
		if (outside (where, 20) || (late && outside (where, 1)))
		{
			dragDetected = true;
			return true;
		}
		flushEvents ();
	}
	return false;
}

// ---- Folders and platform start-up ----------------------------------------------------------------------------

bool UController::startupPlatform (int32 mode)
{
	moduleHandle = instanceHandle;

	char16 buffer[kModulePathSize] = {};
	GetModuleFileNameW (nullptr, asWCHAR (buffer), kModulePathSize);
	FNPath program (buffer, FPath::kFile);
	// The name has to be read before ascend, which drops the last part: C:\Apps\Tool\tool.exe then
	// leaves C:\Apps\Tool.
	programFileName ().assign (program.getName ().text16 ());
	program.ascend ();
	// Inside the class this name finds the static member, which returns the global path by
	// reference, so the assignment changes the folder for all who ask.
	getApplicationFolder () = program;

	char16 system[kModulePathSize] = {};
	GetSystemDirectoryW (asWCHAR (system), kModulePathSize);
	getSystemFolder () = FNPath (system, FPath::kFolder);

	char16 temp[kTempPathSize] = {};
	GetTempPathW (kTempPathSize, asWCHAR (temp));
	getTemporaryFolder () = FNPath (temp, FPath::kFolder);

	FNPath* appData = readShellFolder (u"AppData");
	if (!appData)
	{
		// "Shell Folders" is a copy the shell keeps for old programs and may
		// lack the value: then the known folder, not the program's own, which
		// is read-only under Program Files.
		char16 known[kModulePathSize] = {};
		// TRUE has Windows make the folder when it is missing.
		if (SHGetSpecialFolderPathW (nullptr, asWCHAR (known), CSIDL_APPDATA, TRUE) && known[0])
			appData = new (std::nothrow) FNPath (known, FPath::kFolder);
	}
	// When neither source gave a path, the settings folder falls back to the program's own folder.
	if (appData)
	{
		String text;
		appData->getFullPath (text);
		text.append (u"\\");
		text.append (makerFolderName ().text16 ());
		FNPath maker (text.text16 (), FPath::kFolder);
		// The maker folder comes first, because the settings folder is made inside it.
		makeFolderWhenMissing (maker);

		// The settings name becomes one part of a path, so it goes through makeValidName before it
		// is appended.
		String name;
		UApplication::getSettingsFolderName (name);
		if (nativeFileSystem)
			nativeFileSystem->makeValidName (name, 0, true);
		text.append (u"\\");
		text.append (name.text16 ());
		getApplicationDataFolder () = FNPath (text.text16 (), FPath::kFolder);
		makeFolderWhenMissing (getApplicationDataFolder ());
		appData->release ();
	}
	else
		getApplicationDataFolder () = getApplicationFolder ();

	char16 common[kModulePathSize] = {};
	// FALSE keeps Windows from making the common folder, and the maker folder below it is only
	// named here, not made.
	if (SHGetSpecialFolderPathW (nullptr, asWCHAR (common), CSIDL_PROGRAM_FILES_COMMON, FALSE))
	{
		sharedFolder () = FNPath (common, FPath::kFolder);
		sharedFolder ().descend (makerFolderName ().text16 (), FPath::kFolder);
	}
	else
		sharedFolder () = FNPath (FPath::kFolder);

	// Comes last, so the platform's start-up finds the folders filled in. Its answer decides
	// whether the constructor leaves the controller quitting.
	return platform ()->startup (mode);
}

const String& UController::getProgramFileName ()
{
	return programFileName ();
}

const String& UController::getApplicationName ()
{
	return UApplication::getApplicationName ();
}

const String& UController::getMakerFolderName ()
{
	return makerFolderName ();
}

void UController::setMakerFolderName (const char16* name)
{
	// Start-up reads the name once while it builds the paths; set later, it changes what
	// getMakerFolderName answers but no folder. Null gives an empty name.
	makerFolderName ().assign (name ? name : u"");
}

FNPath& UController::getApplicationFolder ()
{
	// The leading :: picks the global function; without it the method would call itself.
	return ::getApplicationFolder ();
}

FNPath& UController::getTempFolder ()
{
	return ::getTemporaryFolder ();
}

FNPath& UController::getSystemFolder ()
{
	return ::getSystemFolder ();
}

FNPath& UController::getUserSettingsFolder ()
{
	return ::getApplicationDataFolder ();
}

FNPath& UController::getSharedFolder ()
{
	return sharedFolder ();
}

void UController::setCreateFolders (bool state)
{
	createFolders = state;
}

FNPath* UController::newFolderPath (int32 kind)
{
	switch (kind)
	{
		// Each case makes a copy, so the caller may change its path without touching the shared
		// one.
		case 1: return new FNPath (getApplicationFolder ());
		case 2: return new FNPath (getSystemFolder ());
		case 3: return new FNPath (getTempFolder ());
		case 4: return new FNPath (getUserSettingsFolder ());
		default: return nullptr;
	}
}

FNPath* UController::readShellFolder (const char16* name)
{
	if (!name || !*name || !gRegistry)
		return nullptr;
	String key (u"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders\\");
	key.append (name);
	// The path names a value, not a key: its last part, such as AppData, is the value's name and
	// the rest is the key it lies in.
	FNPath value (key.text16 (), FPath::kFile);
	// One character more than the read may fill, and zeroed, so a registry text stored without its
	// terminator still ends.
	char16 text[kShellFolderSize + 1] = {};
	int64 bytes = gRegistry->read (FRegistry::kCurrentUser, &value, text, kShellFolderSize * sizeof (char16), REG_SZ);
	if (bytes <= 0 || !text[0])
		return nullptr;
	return new FNPath (text, FPath::kFolder);
}

bool UController::getUserName (String& name)
{
	char16 buffer[kNameSize + 1] = {};
	// Goes in as the capacity with the terminator, 257 characters. On failure or an empty answer
	// the caller's string stays as it was.
	DWORD size = kNameSize + 1;
	if (!GetUserNameW (asWCHAR (buffer), &size) || !buffer[0])
		return false;
	name.assign (buffer);
	return true;
}

bool UController::getComputerName (String& name)
{
	char16 buffer[kNameSize + 1] = {};
	DWORD size = kNameSize + 1;
	if (!GetComputerNameW (asWCHAR (buffer), &size) || !buffer[0])
		return false;
	name.assign (buffer);
	return true;
}

HINSTANCE UController::getModuleHandle ()
{
	return moduleHandle;
}
