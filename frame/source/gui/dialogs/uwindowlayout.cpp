// UWindowLayout: capturing, applying and the stored forms of one layout.

#include "gui/dialogs/uwindowmanager.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ugeometry.h"
#include "gui/dialogs/uwindowstate.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// writeToStream writes this form; readFromStream also takes older ones. Version 2 added the flags,
// 3 a byte order word, 4 attribute trees for the states and 5 the screen size.
constexpr int32 kLayoutVersion = 5;
// Bounds the state count read from a stream before anything is allocated for it.
constexpr int32 kMaxStates = 1000;

// The window that restoreWindow showed and its state, for the next apply.
UWindow* restoredWindow = nullptr;
// Both pointers are borrowed. restoreWindow sets them together, and apply takes the window for its
// state instead of asking the factory for a second one.
UWindowState* restoredState = nullptr;

// The desktop's floating windows, then its document windows, each front-most
// first.
std::vector<UWindow*> layoutWindows ()
{
	std::vector<UWindow*> list;
	if (!gDesktop)
		return list;
	for (int32 type : {UWindow::kFloating, UWindow::kDocument})
		for (UWindow* window : gDesktop->collectWindows (type))
			list.push_back (window);
	return list;
}

// Asked again after steps that may close windows, before a kept pointer is used.
bool desktopHas (UWindow* window)
{
	return gDesktop && window && gDesktop->hasWindow (window);
}

} // namespace

MetaClass UWindowLayout::metaClass ("UWindowLayout", &createFObject<UWindowLayout>, nullptr, &CmObject::metaClass);

UWindowLayout::UWindowLayout ()
{
	states.ownership = 1;
}

UWindowLayout::UWindowLayout (const UWindowLayout& other)
: CmObject ()
, id (other.id)
, name (other.name)
, zOrder (other.zOrder)
, flags (other.flags)
, screenWidth (other.screenWidth)
, screenHeight (other.screenHeight)
{
	states.ownership = 1;
	// Each layout needs states of its own, because restoring works on the state objects
	// themselves.
	for (int32 i = 0; i < other.states.getCount (); i++)
		if (CmObject* copy = other.states.at (i)->clone ())
			states.append (copy);
}

UWindowLayout::~UWindowLayout ()
{
	// The state dies with this layout, so the remembered pair must not go on pointing to it.
	if (restoredState && states.containsIdentical (restoredState))
		forgetRestoredWindow ();
}

CmObject* UWindowLayout::clone ()
{
	return new (std::nothrow) UWindowLayout (*this);
}

UWindowState* UWindowLayout::getState (int32 index) const
{
	return static_cast<UWindowState*> (states.at (index));
}

void UWindowLayout::addState (UWindowState* state)
{
	// Takes over the caller's reference, also when the list refuses the state.
	if (state && !states.append (state))
		state->release ();
}

void UWindowLayout::forgetRestoredWindow ()
{
	restoredWindow = nullptr;
	restoredState = nullptr;
}

bool UWindowLayout::getWindowRect (int32 stateIndex, URect& rect, String& factoryID)
{
	UWindowState* state = getState (stateIndex);
	return state && state->getWindowRect (rect, factoryID);
}

//------------------------------------------------------------------------------
// Capture and apply
//------------------------------------------------------------------------------
bool UWindowLayout::capture (CmObject* context)
{
	UWindowManager* manager = UWindowManager::instance ();
	// Without the recording flag the two sizes keep their earlier values.
	if (manager->isRecordingScreenSize () && gDesktop)
	{
		const Rect& desk = gDesktop->getRect ().rect;
		screenWidth = desk.right - desk.left;
		screenHeight = desk.bottom - desk.top;
	}
	states.removeAll ();
	flags |= kComplete;

	// captured keeps the desktop's order for the z-order, while pairs is reordered below.
	std::vector<UWindow*> captured;
	std::vector<std::pair<UWindow*, UWindowFactory*>> pairs;
	for (UWindow* window : layoutWindows ())
		if (UWindowFactory* factory = manager->findFactoryForWindow (window))
		{
			captured.push_back (window);
			pairs.emplace_back (window, factory);
		}

	// Owners before owned windows: a window whose owner stands later goes to
	// the end and the scan starts again. The bound stops owner cycles.
	size_t moves = 0;
	// Three windows give a bound of 9. A cycle, where two windows own each other, would otherwise
	// move them to the end forever.
	const size_t maxMoves = pairs.size () * pairs.size ();
	for (size_t i = 0; i < pairs.size () && moves <= maxMoves; i++)
	{
		UWindow* owner = pairs[i].first->getOwner ();
		if (!owner || owner == gDesktop)
			continue;
		auto later = std::find_if (pairs.begin () + static_cast<std::ptrdiff_t> (i) + 1, pairs.end (),
		                           [owner] (const auto& pair) { return pair.first == owner; });
		if (later == pairs.end ())
			continue;
		// With A owned by B, the list A, B becomes B, A, so apply restores the owner first.
		auto moved = pairs[i];
		pairs.erase (pairs.begin () + static_cast<std::ptrdiff_t> (i));
		pairs.push_back (moved);
		moves++;
		// The loop's increment wraps this to 0, which restarts the scan.
		i = static_cast<size_t> (-1);
	}

	std::vector<UWindow*> stored;
	for (const auto& [window, factory] : pairs)
	{
		const char8* factoryID = factory->getFactoryID ();
		// apply finds the factory again by this ID, so a window without one cannot be stored.
		if (!factoryID)
			continue;
		auto* state = new (std::nothrow) UWindowState (factoryID);
		if (!state)
			continue;
		// stored grows in step with states, so a window's index there is also the index of its
		// state.
		if (state->capture (factory, window, context) && states.append (state))
			stored.push_back (window);
		else
			state->release ();
	}

	// The z-order follows the desktop's order, not the owner order above.
	zOrder.clear ();
	// Example: the desktop order is A, B, C and C owns A. The states are stored as B, C, A, and
	// the z-order becomes 2, 0, 1. A window whose state was not stored gets no entry.
	for (UWindow* window : captured)
	{
		auto at = std::find (stored.begin (), stored.end (), window);
		if (at != stored.end ())
			zOrder.push_back (static_cast<int32> (at - stored.begin ()));
	}
	return true;
}

bool UWindowLayout::apply (CmObject* context)
{
	// apply sets the suspended flag itself further down, so a nested call made while it runs is
	// refused here.
	if (!(flags & kComplete) || !gDesktop || (gDesktop->getFlags () & UDesktop::kFocusSwitchSuspended))
		return false;
	UWindowManager* manager = UWindowManager::instance ();
	const bool oneMaximized = (gDesktop->getFlags () & UDesktop::kDesktopWindowReady) != 0;

	bool scaled = false;
	double horizontal = 1.0;
	double vertical = 1.0;
	if (screenWidth > 0 && screenHeight > 0)
	{
		const Rect& desk = gDesktop->getRect ().rect;
		int32 width = desk.right - desk.left;
		int32 height = desk.bottom - desk.top;
		// Scaling starts when the recorded screen is larger in at least one direction, and then
		// both factors count. From 2560 x 1440 to 1920 x 1080 both are 0.75. From 1920 x 1080 to
		// 1600 x 1200 they are about 0.83 and 1.11.
		if (screenWidth > width || screenHeight > height)
		{
			scaled = true;
			horizontal = static_cast<double> (width) / screenWidth;
			vertical = static_cast<double> (height) / screenHeight;
		}
	}

	// The candidates are collected before any window is restored, so newly made windows are not
	// among them.
	std::vector<UWindow*> toClose;
	for (UWindow* window : layoutWindows ())
	{
		// This window already has its state from restoreWindow: it is neither taken out of the
		// maximized state nor closed.
		if (window == restoredWindow)
			continue;
		if (oneMaximized && window->isMaximized ())
			window->setMaximized (false);
		UWindowFactory* factory = manager->findFactoryForWindow (window);
		if (factory && factory->isManaged (window, context))
			toClose.push_back (window);
	}

	// Held over all the opening, closing and activating below; there is no return before it is
	// cleared again.
	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, true);

	const int32 count = states.getCount ();
	// Indexed like the states, because the z-order names states. A state that gave no window
	// leaves a null, which take skips.
	std::vector<UWindow*> windowOf (static_cast<size_t> (count), nullptr);
	for (int32 k = 0; k < count; k++)
	{
		UWindowState* state = getState (k);
		UWindow* window = nullptr;
		if (state == restoredState)
		{
			// Used once: the pair is cleared so that a later apply goes through the factory again.
			window = restoredWindow;
			forgetRestoredWindow ();
		}
		else if (UWindowFactory* factory = manager->findFactory (state->getFactoryID ().text8 ());
		         factory && state->getState ())
		{
			// Attribute lists are read by stepping through them, so an earlier apply may have left
			// them at their end.
			state->getState ()->rewindLists ();
			window = factory->restoreWindow (state->getState (), context);
		}
		if (!window)
			continue;
		if (scaled)
			scaleWindowToState (window, state, horizontal, vertical);
		windowOf[static_cast<size_t> (k)] = window;
		// A factory may hand back a window that was already open; it must not be closed below.
		toClose.erase (std::remove (toClose.begin (), toClose.end (), window), toClose.end ());
	}

	// Closing one window can take others with it, so each is looked up on the desktop first.
	for (UWindow* window : toClose)
		if (desktopHas (window))
			window->requestClose ();

	// Panels stack above every other window. Entries from a file may point
	// past the states: they are skipped like states without a window. A
	// window that a close took away is skipped too.
	std::vector<UWindow*> panels;
	std::vector<UWindow*> others;
	auto take = [&] (UWindow* window) {
		if (!desktopHas (window) || window->isMinimized ())
			return;
		(window->isKindOf ("UPanel") ? panels : others).push_back (window);
	};
	// A layout without a z-order falls back to the order of its states.
	if (!zOrder.empty ())
	{
		for (int32 k : zOrder)
			if (k >= 0 && k < count)
				take (windowOf[static_cast<size_t> (k)]);
	}
	else
		for (UWindow* window : windowOf)
			take (window);

	UWindow* toMaximize = nullptr;
	// The lists run from front to back, so activation goes backwards and the front-most window
	// comes last, on top.
	for (auto it = others.rbegin (); it != others.rend (); ++it)
	{
		UWindow* window = *it;
		if (window->hasWindowFlag (UWindow::kMaximizeDeferred))
		{
			// The request is cleared here and carried out at the end. When several windows ask,
			// the last one visited wins, which is the front-most.
			window->setMaximizeDeferredFlag (false);
			toMaximize = window;
		}
		if (desktopHas (window) && !window->isMinimized ())
			window->activate ();
	}
	// The panels follow the other windows, which puts them above.
	for (auto it = panels.rbegin (); it != panels.rend (); ++it)
		if (desktopHas (*it) && !(*it)->isMinimized ())
			(*it)->activate ();

	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, false);
	// Maximizing waits until all windows are activated and focus switching is on again.
	if (toMaximize && oneMaximized && desktopHas (toMaximize))
		toMaximize->setMaximized (true);
	return true;
}

bool UWindowLayout::restoreWindow (CmObject*, UWindow* window)
{
	// Gives one window its stored state ahead of apply. The first state with the ID of the
	// window's factory is taken; without one the caller has to show the window itself.
	UWindowFactory* factory = UWindowManager::instance ()->findFactoryForWindow (window);
	if (!factory || !gDesktop)
		return false;
	const char8* factoryID = factory->getFactoryID ();
	UWindowState* state = nullptr;
	for (int32 i = 0; i < states.getCount () && factoryID && !state; i++)
		if (getState (i)->getFactoryID () == factoryID)
			state = getState (i);
	if (!state)
		return false;
	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, true);
	// Set before the state is applied and kept even when that fails; openWindowFromLayout clears
	// the pair in the end.
	restoredWindow = window;
	restoredState = state;
	bool applied = state->apply (window);
	if (applied && !window->isMinimized ())
		window->activate ();
	gDesktop->setFlag (UDesktop::kFocusSwitchSuspended, false);
	return applied;
}

bool scaleWindowToState (UWindow* window, UWindowState* state, double horizontal, double vertical)
{
	if (!window || !state)
		return false;
	URect rect;
	String factoryID;
	// A state without a rectangle puts the window at 0, 0.
	if (!state->getWindowRect (rect, factoryID))
		rect = URect (0, 0, 0, 0);
	// The position comes from the stored rectangle, not from the window, so repeating the call
	// does not shift it further. A left edge of 400 at 0.75 gives 300; fractions are cut off.
	window->setPosition (UPoint (static_cast<int32> (rect.rect.left * horizontal),
	                             static_cast<int32> (rect.rect.top * vertical)));
	if (window->hasStyle (UWindow::kResizable))
	{
		// The size is taken from the window as it is now, so a second call would scale it again.
		UPoint size;
		window->getSize (size);
		window->setSize (UPoint (static_cast<int32> (size.point.x * horizontal),
		                         static_cast<int32> (size.point.y * vertical)));
	}
	return true;
}

//------------------------------------------------------------------------------
// Stored forms
//------------------------------------------------------------------------------
bool UWindowLayout::storeAttributes (FAttributes* a)
{
	if (!a)
		return false;
	a->setString ("Name", name);
	for (int32 i = 0; i < states.getCount (); i++)
		a->storeObjectToSubList ("Window States", states.at (i), false);
	for (int32 k : zOrder)
		a->addToIntList ("Z-Order", k);
	// A size that was not recorded is left out; restoreAttributes sets both to 0 first, which
	// apply reads as no scaling.
	if (screenWidth > 0)
		a->setInt64 ("ScreenWidth", screenWidth);
	if (screenHeight > 0)
		a->setInt64 ("ScreenHeight", screenHeight);
	if (isLocked ())
		a->setInt64 ("Locked", 1);
	a->setInt64 ("ID", id);
	return true;
}

bool UWindowLayout::restoreAttributes (FAttributes* a)
{
	if (!a)
		return false;
	String text;
	if (a->getString ("Name", text))
		name.assign (text);
	states.removeAll ();
	// Each step hands over a reference to the tree, which the loop releases.
	while (FAttributes* tree = a->getNextFromSubList ("Window States"))
	{
		auto* state = new (std::nothrow) UWindowState;
		if (state)
		{
			// The state is kept whatever this returns, so the z-order's indices still match the
			// list.
			state->restoreAttributes (tree);
			addState (state);
		}
		tree->release ();
	}
	// Taken as it stands; apply skips entries that name no state.
	zOrder.clear ();
	int32 entry = 0;
	while (a->getNextFromIntList ("Z-Order", entry))
		zOrder.push_back (entry);
	screenWidth = 0;
	screenHeight = 0;
	a->getInt32 ("ScreenWidth", screenWidth);
	a->getInt32 ("ScreenHeight", screenHeight);
	setLocked (a->getInt64 ("Locked") != 0);
	a->getInt32 ("ID", id);
	// This form does not store the flag, and apply refuses a layout without it.
	flags |= kComplete;
	return true;
}

bool UWindowLayout::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// The order of the fields is the format: version, name, states, z-order, flags, screen size.
	// readFromStream must follow each change under a new version number.
	if (!stream->writeInt32 (kLayoutVersion) || !CmString::writeStringToStreamer (name, archive) ||
	    !stream->writeInt32 (states.getCount ()))
		return false;
	for (int32 i = 0; i < states.getCount (); i++)
	{
		auto* tree = new FAttributes;
		bool written = states.at (i)->storeAttributes (tree) && tree->writeToStream (archive);
		tree->release ();
		if (!written)
			return false;
	}
	if (!stream->writeInt32 (static_cast<int32> (zOrder.size ())))
		return false;
	for (int32 k : zOrder)
		if (!stream->writeInt32 (k))
			return false;
	return stream->writeUInt16 (flags) && stream->writeInt32 (screenWidth) && stream->writeInt32 (screenHeight);
}

bool UWindowLayout::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// The old states go first. After a failure the layout holds what was read so far, and the
	// caller should drop it.
	states.removeAll ();
	int32 version = 0;
	if (!stream || !stream->readInt32 (version))
		return false;
	// Version 3 alone has this word. It is handed to the raw state data below; other versions
	// leave it at 0.
	int16 byteOrder = 0;
	if (version == 3 && !stream->readInt16 (byteOrder))
		return false;
	String text;
	if (!CmString::readStringFromStreamer (text, archive))
		return false;
	name.assign (text);
	int32 count = 0;
	if (!stream->readInt32 (count) || count < 0 || count > kMaxStates)
		return false;
	for (int32 i = 0; i < count; i++)
	{
		auto* state = new (std::nothrow) UWindowState;
		if (!state)
			return false;
		bool read = false;
		if (version >= 4)
		{
			auto* tree = new FAttributes;
			read = tree->readFromStream (archive) && state->restoreAttributes (tree);
			tree->release ();
		}
		else
		{
			state->getRawData ().setByteOrder (byteOrder != 0);
			read = state->readFromStream (archive);
		}
		if (!read)
		{
			state->release ();
			return false;
		}
		addState (state);
	}
	if (version < 1)
	{
		// The oldest form has no z-order: it cannot be applied.
		flags &= ~kComplete;
		return true;
	}
	int32 entries = 0;
	// There cannot be more entries than states. The entries' own values are not checked here,
	// since apply skips those out of range.
	if (!stream->readInt32 (entries) || entries < 0 || entries > states.getCount ())
		return false;
	zOrder.clear ();
	for (int32 i = 0; i < entries; i++)
	{
		int32 k = 0;
		if (!stream->readInt32 (k))
			return false;
		zOrder.push_back (k);
	}
	// Version 1 has a z-order but no flags word, so the flag is set by hand; later versions bring
	// it in the stored flags.
	if (version == 1)
		flags |= kComplete;
	else if (!stream->readUInt16 (flags))
		return false;
	// Streams older than version 5 leave the screen size as it was.
	if (version >= 5 && !(stream->readInt32 (screenWidth) && stream->readInt32 (screenHeight)))
		return false;
	return true;
}
