/*
 * Connects OLE drags with the framework's drag pack in both directions. For a drag over a window,
 * DragEnter wraps the data in a source and begins a window drag, after which DragOver, DragLeave
 * and Drop work on UDragPack::currentPack. Views that run during these calls may destroy the
 * window, so the calls hold a reference to the target, count themselves in busy and look at window
 * again afterwards. The feedback window is a layered popup that follows the mouse until the drag
 * leaves, drops or loses its window. For a drag that starts here, runOleDrag blocks in OLE's loop
 * and turns the final effect into a small result number.
 */
#include "gui/app/oledragdrop.h"

#include "base/fclassregistry.h"
#include "base/fwidechar.h"
#include "gui/app/idatasource.h"
#include "gui/app/oleimportdatasource.h"
#include "gui/app/udataconverter.h"
#include "gui/app/udragpack.h"
#include "gui/app/uview.h"
#include "gui/app/uwindow.h"
#include "gui/app/zlmrdataobject.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawdevice.h"
#include "gui/os/win/igraphics.h"
#include "gui/os/win/mseventhandler.h"

#include <cstring>
#include <new>

MetaClass OleDropTarget::metaClass ("OleDropTarget", nullptr, nullptr, &CmObject::metaClass);
MetaClass OleDropSource::metaClass ("OleDropSource", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The message that objectChanged waits for; the three values after it are event kinds that
// mouseEntry hands to the window.
constexpr int32 kWindowDestroyed = 2;
constexpr int32 kDragEntered = 4;
constexpr int32 kDragLeft = 5;
constexpr int32 kDragMoved = 6;
constexpr int32 kLeastImageOffsetX = 20;
constexpr const char16* kFeedbackClassName = u"DragFeedbackWindowClass";

// The framework keeps interface identifiers as plain bytes, while OLE wants an IID structure, so
// the bytes are copied into one.
IID dataSourceIid ()
{
	IID id;
	std::memcpy (&id, static_cast<const uint8*> (IDataSource::iid), sizeof (id));
	return id;
}

bool registerFeedbackClass ()
{
	// The static is initialised once per process, so the class is registered on the first drag
	// image only. A failure is remembered too and is not tried again.
	static const bool registered = [] {
		WNDCLASSW windowClass {};
		windowClass.lpfnWndProc = &DefWindowProcW;
		windowClass.hInstance = instanceHandle;
		windowClass.lpszClassName = asWCHAR (kFeedbackClassName);
		return RegisterClassW (&windowClass) != 0;
	}();
	return registered;
}

// The image as a native bitmap with per-pixel alpha; mustDelete says whether
// the handle is a copy to delete after use.
HBITMAP nativeBitmapOf (UBitmap* image, bool& mustDelete)
{
	// Set before any early return, so that a null result never asks the caller to delete
	// something.
	mustDelete = false;
	IPlatformBitmap* platform = image ? image->getPlatformBitmap () : nullptr;
	IGraphicsFactory* graphics = platform ? getGraphicsFactory (true) : nullptr;
	IBitmapFactory* bitmaps = graphics ? graphics->getBitmapFactory () : nullptr;
	INativeBitmapFactory* native = nullptr;
	// A successful query hands out a reference, which is given back as soon as the handle has been
	// fetched.
	if (!bitmaps || bitmaps->queryInterface (INativeBitmapFactory::iid, reinterpret_cast<void**> (&native)) != kResultOk ||
	    !native)
		return nullptr;
	HBITMAP handle = native->getBitmapHandle (platform, &mustDelete);
	native->release ();
	return handle;
}

// Uses the same numbers as the result of runOleDrag: 0 none, 1 move, 2 copy. Any other number
// keeps the effect passed in.
DWORD effectOfResult (int32 result, DWORD unchanged)
{
	switch (result)
	{
		case 0: return DROPEFFECT_NONE;
		case 1: return DROPEFFECT_MOVE;
		case 2: return DROPEFFECT_COPY;
		default: return unchanged;
	}
}

// A source may allow only some effects: the wanted one when allowed, else
// the copy or move it does allow, else none. OLE requires a target to report
// only an effect that the source allowed, so the pack's answer is masked.
DWORD allowedEffect (DWORD wanted, DWORD allowed)
{
	// For example, a wanted move with only DROPEFFECT_COPY allowed shares no bit with the mask and
	// is reported as a copy.
	if (wanted == DROPEFFECT_NONE || (wanted & allowed))
		return wanted;
	if (allowed & DROPEFFECT_COPY)
		return DROPEFFECT_COPY;
	if (allowed & DROPEFFECT_MOVE)
		return DROPEFFECT_MOVE;
	return DROPEFFECT_NONE;
}

} // namespace

uint32 keyStateToModifiers (DWORD keyState)
{
	// The bits add up: Shift and Control held together give 1 | 4 = 5.
	uint32 modifiers = 0;
	if (keyState & MK_SHIFT)
		modifiers |= 1;
	if (keyState & MK_ALT)
		modifiers |= 2;
	if (keyState & MK_CONTROL)
		modifiers |= 4;
	return modifiers;
}

uint32 keyStateToButtons (DWORD keyState)
{
	uint32 buttons = 0;
	if (keyState & MK_LBUTTON)
		buttons |= 1;
	if (keyState & MK_MBUTTON)
		buttons |= 2;
	if (keyState & MK_RBUTTON)
		buttons |= 4;
	return buttons;
}

//------------------------------------------------------------------------------
// OleDropTarget
//------------------------------------------------------------------------------

OleDropTarget::OleDropTarget (UView* window) : window (window)
{
	// A drag loop may still call the target after the window is gone.
	if (window)
		window->addDependent (this);
}

OleDropTarget::~OleDropTarget ()
{
	// Null when objectChanged has already detached the target from its window.
	if (window)
		window->removeDependent (this);
	destroyFeedbackWindow ();
}

// Detaches the target from a dying window. The pack is compared with window before the pointer is
// cleared, and clearing it is what tells a running call, and later ones, that the window is gone.
void OleDropTarget::objectChanged (CmObject* changedObject, int32 message)
{
	if (message == kWindowDestroyed && window && changedObject == static_cast<CmObject*> (window))
	{
		window->removeDependent (this);
		// A call of this target that is running ends the window drag itself.
		UDragPack* pack = UDragPack::currentPack;
		// With busy above 0 a call of this target is further up the stack and still using the
		// pack. Ending the drag here would pull it away in the middle of that call.
		if (!busy && pack && pack->getWindow () == window)
			endCurrentWindowDrag ();
		window = nullptr;
		destroyFeedbackWindow ();
	}
	CmObject::objectChanged (changedObject, message);
}

void OleDropTarget::endCurrentWindowDrag ()
{
	// Checks isInWindowDrag first, so it does nothing when the drag has already ended or never
	// began.
	UDragPack* pack = UDragPack::currentPack;
	if (pack && pack->isInWindowDrag ())
		pack->endWindowDrag (UPoint (0, 0));
}

HRESULT OleDropTarget::QueryInterface (REFIID queried, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	// IID_IUnknown gets the IDropTarget pointer as well, since COM requires one and the same
	// IUnknown pointer for an object on every query.
	if (IsEqualIID (queried, IID_IDropTarget) || IsEqualIID (queried, IID_IUnknown))
	{
		*object = static_cast<IDropTarget*> (this);
		AddRef ();
		return S_OK;
	}
	return FObject::queryInterface (reinterpret_cast<const uint8*> (&queried), object);
}

// OLE's counting and the framework's addRef and release share one counter, so references from both
// sides keep the same object alive.
ULONG OleDropTarget::AddRef ()
{
	return addRef ();
}

ULONG OleDropTarget::Release ()
{
	return release ();
}

void OleDropTarget::mouseEntry (int32 kind, POINTL point, DWORD keyState)
{
	// Other views, such as a desktop that is not a UWindow, get no mouse event; the drag pack is
	// still asked about them.
	if (!window || !window->isKindOf (UWindow::classID (), true))
		return;
	auto* w = static_cast<UWindow*> (window);
	UPoint where (point.x, point.y);
	// OLE reports screen coordinates, while the window expects its own.
	w->screenToLocal (where);
	w->onMouseEvent (kind, where, static_cast<int32> (keyStateToButtons (keyState)),
	                 static_cast<int32> (keyStateToModifiers (keyState)));
}

HRESULT OleDropTarget::DragEnter (IDataObject* dataObject, DWORD keyState, POINTL point, DWORD* effect)
{
	if (!dataObject)
		return S_FALSE;
	// Held while views run: one of them may close the window, which revokes
	// this target.
	addRef ();
	IDataSource* data = nullptr;
	void* own = nullptr;
	// Only an object that knows the framework's IDataSource interface answers this, which tells
	// own data from another program's. The reference it returns is kept in data.
	if (dataObject->QueryInterface (dataSourceIid (), &own) == S_OK && own)
	{
		// The program's own data, with its image.
		data = static_cast<IDataSource*> (own);
		void* object = nullptr;
		// Needed for the drag image alone, so this second reference is given back right after the
		// feedback window is made.
		if (dataObject->QueryInterface (ZlmrDataObject::iid, &object) == S_OK && object)
		{
			auto* zlmr = static_cast<ZlmrDataObject*> (object);
			createFeedbackWindow (zlmr, point);
			zlmr->Release ();
		}
	}
	else
	{
		// Foreign data is wrapped twice: the import source reads the OLE formats and the converter
		// stands before it. If an allocation fails, data stays null.
		auto* import = new (std::nothrow) OleImportDataSource (dataObject);
		if (import)
		{
			data = new (std::nothrow) UDataConverter (import, false);
			import->release ();
		}
	}

	// While busy is raised, objectChanged only clears window and leaves the rest to this method,
	// which tests window next.
	busy++;
	mouseEntry (kDragEntered, point, keyState);
	busy--;
	if (!window)
	{
		// Closed by the entry: no window drag begins.
		if (data)
			data->release ();
		release ();
		return S_FALSE;
	}
	// The pack takes over the reference of the query or of the creation.
	UDragPack::beginWindowDrag (data, window, UPoint (point.x, point.y));

	// Entering also counts as a first move, so OLE gets an effect for the entry point without
	// waiting for the mouse to move.
	HRESULT result = UDragPack::currentPack ? DragOver (keyState, point, effect) : S_FALSE;
	release ();
	return result;
}

HRESULT OleDropTarget::DragOver (DWORD keyState, POINTL point, DWORD* effect)
{
	// Done before any check, so the image follows the mouse even where nothing accepts the data.
	moveFeedbackWindow (point);
	UDragPack* pack = UDragPack::currentPack;
	if (!pack)
		return E_UNEXPECTED;
	if (!window)
	{
		// The window went, and its window drag with it.
		if (effect)
			*effect = DROPEFFECT_NONE;
		return S_OK;
	}
	// Both references are needed: a view may close the window or end the drag, yet this object and
	// the pack are still read afterwards.
	addRef ();
	pack->addRef ();
	busy++;
	mouseEntry (kDragMoved, point, keyState);
	// The entry may have closed the window: its views are not asked then.
	const bool open = window != nullptr;
	if (open)
		pack->dragOver (UPoint (point.x, point.y), keyStateToModifiers (keyState), true);
	busy--;
	// Makes up for the end of the drag that objectChanged skipped because busy was raised.
	if (!window)
		endCurrentWindowDrag ();
	// On entry *effect holds the effects that the source allows, so it is read as the mask before
	// the answer overwrites it. If the pack accepts as a copy but only a move is allowed, the move
	// is reported.
	if (effect)
		*effect = open ? allowedEffect (pack->isAccepted () ? (pack->isCopy () ? DROPEFFECT_COPY : DROPEFFECT_MOVE)
		                                                    : DROPEFFECT_NONE,
		                                *effect)
		               : DROPEFFECT_NONE;
	pack->release ();
	release ();
	return S_OK;
}

HRESULT OleDropTarget::DragLeave ()
{
	// Comes before the checks, so the image disappears even when there is no pack or window any
	// more.
	destroyFeedbackWindow ();
	UDragPack* pack = UDragPack::currentPack;
	if (!pack)
		return E_UNEXPECTED;
	if (!window)
		return S_OK;
	addRef ();
	busy++;
	// OLE passes no position or keys when a drag leaves, so the event carries zeros.
	mouseEntry (kDragLeft, POINTL {0, 0}, 0);
	busy--;
	endCurrentWindowDrag ();
	release ();
	return S_OK;
}

// The data object is not used, because the pack has held the data since DragEnter.
HRESULT OleDropTarget::Drop (IDataObject*, DWORD keyState, POINTL point, DWORD* effect)
{
	destroyFeedbackWindow ();
	UDragPack* pack = UDragPack::currentPack;
	if (!pack)
		return S_OK;
	if (!window)
	{
		if (effect)
			*effect = DROPEFFECT_NONE;
		return S_OK;
	}
	addRef ();
	// The drop ends the window drag, also when it closes the window.
	busy++;
	int32 result = pack->drop (UPoint (point.x, point.y), keyStateToModifiers (keyState));
	busy--;
	// *effect serves twice, as the value to keep for an unknown result and as the mask of allowed
	// effects; both are read before the assignment.
	if (effect)
		*effect = allowedEffect (effectOfResult (result, *effect), *effect);
	release ();
	return S_OK;
}

void OleDropTarget::createFeedbackWindow (ZlmrDataObject* dataObject, POINTL point)
{
	UBitmap* image = dataObject ? dataObject->getDragImage () : nullptr;
	if (!image)
		return;
	// An earlier image window must go first, or its handle would be overwritten and the window
	// would stay on the screen.
	destroyFeedbackWindow ();
	imageOffset = dataObject->getDragImageOffset ();
	// Keeps the image at least 20 pixels to the right of the mouse: an x offset of 5 becomes 20.
	// The y offset is taken as it is.
	if (imageOffset.x < kLeastImageOffsetX)
		imageOffset.x = kLeastImageOffsetX;

	bool mustDelete = false;
	HBITMAP bitmap = nativeBitmapOf (image, mustDelete);
	if (!bitmap || !registerFeedbackClass ())
	{
		// The bitmap may have been made although the class registration failed, so a copy is
		// deleted here too.
		if (bitmap && mustDelete)
			DeleteObject (bitmap);
		return;
	}
	int32 width = image->getWidth ();
	int32 height = image->getHeight ();
	// WS_EX_TRANSPARENT keeps the popup from becoming the window under the mouse, which OLE would
	// otherwise ask for a drop target. WS_EX_NOACTIVATE leaves the focus where it is, and
	// WS_EX_LAYERED is required by UpdateLayeredWindow.
	feedbackWindow = CreateWindowExW (WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE,
	                                  asWCHAR (kFeedbackClassName), nullptr, WS_POPUP, point.x + imageOffset.x,
	                                  point.y + imageOffset.y, width, height, nullptr, nullptr, instanceHandle, nullptr);
	if (feedbackWindow)
	{
		ShowWindow (feedbackWindow, SW_SHOWNOACTIVATE);
		HDC windowContext = GetDC (feedbackWindow);
		HDC memory = CreateCompatibleDC (windowContext);
		HGDIOBJ previous = SelectObject (memory, bitmap);
		POINT source {0, 0};
		SIZE size {width, height};
		// The constant alpha of 255 leaves the transparency to the alpha of each pixel.
		BLENDFUNCTION blend {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
		UpdateLayeredWindow (feedbackWindow, windowContext, nullptr, &size, memory, &source, 0, &blend, ULW_ALPHA);
		// The bitmap must be out of the device context before it can be deleted below. The layered
		// window keeps its own copy of the pixels.
		SelectObject (memory, previous);
		DeleteDC (memory);
		ReleaseDC (feedbackWindow, windowContext);
	}
	if (mustDelete)
		DeleteObject (bitmap);
}

void OleDropTarget::moveFeedbackWindow (POINTL point)
{
	if (!feedbackWindow)
		return;
	// Only the position is passed, so size and content stay. With the mouse at (300, 200) and an
	// offset of (20, 10) the image moves to (320, 210).
	POINT position {point.x + imageOffset.x, point.y + imageOffset.y};
	UpdateLayeredWindow (feedbackWindow, nullptr, &position, nullptr, nullptr, nullptr, 0, nullptr, 0);
}

void OleDropTarget::destroyFeedbackWindow ()
{
	if (!feedbackWindow)
		return;
	DestroyWindow (feedbackWindow);
	feedbackWindow = nullptr;
}

//------------------------------------------------------------------------------
// OleDropSource
//------------------------------------------------------------------------------

HRESULT OleDropSource::QueryInterface (REFIID queried, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (IsEqualIID (queried, IID_IDropSource) || IsEqualIID (queried, IID_IUnknown))
	{
		*object = static_cast<IDropSource*> (this);
		AddRef ();
		return S_OK;
	}
	return FObject::queryInterface (reinterpret_cast<const uint8*> (&queried), object);
}

ULONG OleDropSource::AddRef ()
{
	return addRef ();
}

ULONG OleDropSource::Release ()
{
	return release ();
}

HRESULT OleDropSource::QueryContinueDrag (BOOL escapePressed, DWORD keyState)
{
	// Escape is tested first and wins over a button released at the same moment.
	if (escapePressed)
		return DRAGDROP_S_CANCEL;
	// The drop comes when both buttons are up; letting go of one while the other is held continues
	// the drag.
	if (!(keyState & (MK_LBUTTON | MK_RBUTTON)))
		return DRAGDROP_S_DROP;
	return S_OK;
}

HRESULT OleDropSource::GiveFeedback (DWORD)
{
	return DRAGDROP_S_USEDEFAULTCURSORS;
}

//------------------------------------------------------------------------------
// runOleDrag
//------------------------------------------------------------------------------

int32 runOleDrag (UView*, IDataSource* data, UBitmap* image, const Point* imageOffset)
{
	// A small move to and fro starts the platform's drag tracking at once.
	INPUT inputs[2] {};
	// The steps of -4 and +4 cancel each other out. MOUSEEVENTF_MOVE_NOCOALESCE keeps the system
	// from merging the two into no move at all.
	for (int i = 0; i < 2; i++)
	{
		inputs[i].type = INPUT_MOUSE;
		inputs[i].mi.dx = i == 0 ? -4 : 4;
		inputs[i].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_MOVE_NOCOALESCE;
	}
	SendInput (2, inputs, sizeof (INPUT));

	auto* dataObject = new (std::nothrow) ZlmrDataObject (data);
	auto* dropSource = new (std::nothrow) OleDropSource;
	if (dataObject)
		dataObject->setDragImage (image, imageOffset);
	DWORD effect = DROPEFFECT_NONE;
	// Stands when an allocation failed and the loop never ran, so the test below returns 0 as for
	// a cancelled drag.
	HRESULT result = E_OUTOFMEMORY;
	if (dataObject && dropSource)
		result = DoDragDrop (dataObject, dropSource, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
	// DoDragDrop returns only when the drag is over, so the references from the creation can go
	// now.
	if (dataObject)
		dataObject->Release ();
	if (dropSource)
		dropSource->Release ();

	if (result != DRAGDROP_S_DROP)
		return 0;
	// Copy is tested before move, so an effect with both bits gives 2.
	if (effect & (DROPEFFECT_COPY | DROPEFFECT_LINK))
		return 2;
	if (effect & DROPEFFECT_MOVE)
		return 1;
	return 0;
}
