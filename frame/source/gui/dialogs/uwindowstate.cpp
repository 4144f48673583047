/*
 * Moves one window's state between a live window, the attributes of a layout and an old binary
 * form. capture lets a factory fill the attribute tree; apply and createWindow find a factory by
 * the stored id in the window manager and hand the tree back to it. Reading the binary form fills
 * only the id and the raw bytes, so such a state cannot be applied until capture or
 * restoreAttributes gives it a tree.
 */
#include "gui/dialogs/uwindowstate.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"
#include "gui/app/uwindow.h"
#include "gui/draw/ugeometry.h"
#include "gui/dialogs/uwindowmanager.h"

#include <new>

namespace {

// The largest state an old binary layout may carry.
constexpr int32 kMaxRawStateBytes = 0xFFFFF;
constexpr int32 kCopyBlock = 1024;

} // namespace

MetaClass UWindowState::metaClass ("UWindowState", &createFObject<UWindowState>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// UWindowState
//------------------------------------------------------------------------------
UWindowState::UWindowState (const char8* id) : factoryID (id ? id : ""), rawData (new FMemoryStream) {}

UWindowState::UWindowState (const UWindowState& other)
: CmObject ()
, factoryID (other.factoryID)
, rawData (new FMemoryStream)
{
	// The tree is cloned, not shared: capture empties its tree in place and would otherwise wipe
	// the copy's as well.
	if (other.state)
		state = static_cast<FAttributes*> (other.state->clone ());
}

UWindowState::~UWindowState ()
{
	if (state)
		state->release ();
	rawData->release ();
}

bool UWindowState::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	String id;
	CmString::readStringFromStreamer (id, archive);
	factoryID.assign (id);
	int32 length = 0;
	// A length of 0 is valid: the loop is skipped and the raw data gains nothing.
	if (!stream->readInt32 (length) || length < 0 || length > kMaxRawStateBytes)
		return false;
	// Each block must arrive whole: bytes that were not read never reach the
	// state.
	char8 block[kCopyBlock];
	for (int32 left = length; left > 0;)
	{
		// A length of 2500 is read as blocks of 1024, 1024 and 452 bytes.
		int32 step = left < kCopyBlock ? left : kCopyBlock;
		if (stream->readRaw (block, step) != step || rawData->writeRaw (block, step) != step)
			return false;
		left -= step;
	}
	rawData->truncateToSize ();
	return true;
}

// The tree goes out as a clone, so a later capture, which empties and refills this one, leaves the
// stored attributes alone.
bool UWindowState::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->setString ("Factory ID", factoryID);
	// A state without a tree keeps its place in the layout, so that the
	// z-order still counts the states right.
	if (state)
		attributes->setObject ("State", state->clone (), true);
	return true;
}

bool UWindowState::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	String id;
	if (attributes->getString ("Factory ID", id))
		factoryID.assign (id);
	FAttributes* nested = attributes->getSubAttributes ("State");
	// The reference is taken before the old tree is released, because both may be the same tree.
	if (nested)
		nested->addRef ();
	if (state)
		state->release ();
	state = nested;
	return true;
}

CmObject* UWindowState::clone ()
{
	return new (std::nothrow) UWindowState (*this);
}

bool UWindowState::capture (UWindowFactory* factory, UWindow* window, CmObject* context)
{
	// Emptying the tree keeps values of an earlier capture from mixing with the new ones. The id
	// is not set here: it must already name this factory for apply to find it again.
	if (!state)
		state = new FAttributes;
	else
		state->removeAll ();
	return factory && factory->captureState (window, state, context);
}

bool UWindowState::apply (UWindow* window)
{
	UWindowFactory* factory = UWindowManager::instance ()->findFactory (factoryID.text8 ());
	if (!factory || !state)
		return false;
	// The same tree may be applied any number of times.
	state->rewindLists ();
	return factory->applyState (window, state);
}

UWindow* UWindowState::createWindow (CmObject* context)
{
	UWindowFactory* factory = UWindowManager::instance ()->findFactory (factoryID.text8 ());
	if (!factory || !state)
		return nullptr;
	state->rewindLists ();
	return factory->restoreWindow (state, context);
}

bool UWindowState::getWindowRect (URect& rect, String& id)
{
	if (!state)
		return false;
	if (state->getInt64 ("Minimized") != 0)
		return false;
	// From here on id is written even if "Position" is missing and the result is false; rect is
	// then left untouched.
	id.assign (factoryID);
	auto* position = static_cast<UPoint*> (state->getObject ("Position", "UPoint"));
	if (!position)
		return false;
	rect.rect.left = position->point.x;
	rect.rect.top = position->point.y;
	position->release ();
	if (auto* size = static_cast<UPoint*> (state->getObject ("Size", "UPoint")))
	{
		// "Size" holds width and height, not a corner: position (100, 50) with size (640, 480)
		// gives right 740 and bottom 530.
		rect.rect.right = rect.rect.left + size->point.x;
		rect.rect.bottom = rect.rect.top + size->point.y;
		size->release ();
	}
	else
	{
		rect.rect.right = rect.rect.left + 10;
		rect.rect.bottom = rect.rect.top + 10;
	}
	return true;
}

//------------------------------------------------------------------------------
// UWindowFactory
//------------------------------------------------------------------------------
UWindowFactory::UWindowFactory ()
{
	// The derived part does not exist yet at this point, so addFactory must not call getFactoryID,
	// which is still pure virtual here.
	UWindowManager::instance ()->addFactory (this);
}

UWindowFactory::~UWindowFactory () = default;

UWindow* UWindowFactory::createWindow (CmObject*)
{
	return nullptr;
}

UWindow* UWindowFactory::restoreWindow (FAttributes* state, CmObject* context)
{
	// The result of applyState is not passed on: a window that was made is returned even when its
	// state could not be applied.
	UWindow* window = createWindow (context);
	if (window)
		applyState (window, state);
	return window;
}

bool UWindowFactory::applyState (UWindow* window, FAttributes* state)
{
	if (!window)
		return false;
	// The caller may already be collecting updates. The earlier mode is remembered so that
	// collecting then stays on afterwards and the final update is left to that caller.
	bool wasCollecting = window->isCollectingUpdates ();
	window->updatePlacement (true);
	window->restoreAttributes (state);
	window->setPlacementDoneFlag (true);
	// A window that was not collecting before takes the new placement at once.
	window->updatePlacement (wasCollecting);
	if (!wasCollecting)
		window->update ();
	window->show ();
	return true;
}

bool UWindowFactory::captureState (UWindow* window, FAttributes* state, CmObject*)
{
	return window && window->storeAttributes (state);
}
