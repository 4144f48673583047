/*
 * Builds dialogs, windows, views and plug-in views from named templates for modules that reach it
 * through COM-style interfaces. The class factory creates a component with its own private wizard;
 * a module first loads or adds a description, then asks for templates by name. Each build wraps
 * the module's controller and installs the private wizard as UIWizard::current until the call
 * returns. Windows opened here are kept in a list of plain pointers, which shrinks as windows
 * report their closing and is emptied by the destructor. Loads also share the process-wide
 * UIDescription::options, whose reset-scheme bit is off only while a load runs.
 */
#include "gui/skin/uiwizardcomponent.h"

#include "base/fclassregistry.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/ubaseview.h"
#include "gui/app/upopupwindow.h"
#include "gui/app/uview.h"
#include "gui/dialogs/ustandarddialog.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ucolor.h"
#include "gui/os/win/platformresource.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uiwizarddecorator.h"
#include "gui/uhostplugview.h"
#include "gui/uplugincontroller.h"
#include "storage/fnpath.h"

namespace wizardcomponent {

// One row per class ID, in memory order. The rows feed both the factory records and classIDs, so
// the IDs that create a component are also the ones queryInterface answers. Row 0 doubles as
// IUIWizardService::iid.
constexpr uint8 kClassIDBytes[4][16] = {
	{0x65, 0x4C, 0x42, 0x83, 0xD3, 0xEF, 0x00, 0x48, 0xBD, 0x10, 0x8C, 0x37, 0x04, 0x99, 0xF9, 0xD4},
	{0x72, 0x99, 0x69, 0x4B, 0x08, 0x07, 0xEB, 0x41, 0x9C, 0xCA, 0x42, 0xE1, 0x60, 0xF5, 0xFA, 0x2D},
	{0x8D, 0xB4, 0x0D, 0x8C, 0x97, 0x2E, 0x18, 0x4D, 0x98, 0x52, 0x9A, 0xE4, 0xF7, 0x12, 0xAC, 0xE7},
	{0xCB, 0xEC, 0x70, 0xE3, 0x4C, 0x73, 0x63, 0x49, 0x9C, 0x62, 0xA8, 0x6F, 0x4B, 0xF9, 0x2E, 0x03}};

// Compared byte for byte with the requested ID, so the order in memory matters, not the printed
// form of a GUID.
constexpr uint8 kColorTransformServiceBytes[16] = {0xFD, 0xB5, 0x04, 0x7D, 0xC9, 0xE2, 0xFB, 0x43,
                                                   0x9C, 0xE9, 0x5C, 0x90, 0x38, 0x99, 0x4D, 0x1C};

// The element code that limits the search in getColorAndGroup to colour elements; the cast to
// UIColorElement there depends on it.
constexpr int32 kColorCode = 22;

// The cast picks one base on purpose: the component inherits FUnknown through several interfaces,
// so a plain conversion to FUnknown would be ambiguous.
FUnknown* createComponent ()
{
	UIWizardComponent* component = new UIWizardComponent;
	return static_cast<IUIWizardService*> (component);
}

// Registered by class ID only, four times with the same creator.
MetaClass records[4] = {
	MetaClass (nullptr, &createComponent, kClassIDBytes[0]),
	MetaClass (nullptr, &createComponent, kClassIDBytes[1]),
	MetaClass (nullptr, &createComponent, kClassIDBytes[2]),
	MetaClass (nullptr, &createComponent, kClassIDBytes[3])};

// UIWizard::current is the component's wizard while a build runs, and what
// it was before afterwards, also when the build fails.
class CurrentWizard
{
public:
	// Scopes nest: if a build under wizard A starts one under wizard B, the inner scope puts A
	// back and the outer one then restores what came before A. This holds only while scopes end in
	// reverse order, as stack objects do.
	explicit CurrentWizard (UIWizard* wizard) : previous (UIWizard::current) { UIWizard::current = wizard; }
	~CurrentWizard () { UIWizard::current = previous; }
	CurrentWizard (const CurrentWizard&) = delete;
	CurrentWizard& operator= (const CurrentWizard&) = delete;

private:
	UIWizard* previous;
};

// The module's controller wrapped for one call.
class WrappedController
{
public:
	// A wrapper is made for a null controller too, so get can be called without a test. The
	// destructor gives up only the reference taken here.
	explicit WrappedController (FUnknown* controller) : wrapper (new UPluginController (controller, nullptr)) {}
	~WrappedController () { wrapper->release (); }
	WrappedController (const WrappedController&) = delete;
	WrappedController& operator= (const WrappedController&) = delete;
	IController* get () { return wrapper->asController (); }

private:
	UPluginController* wrapper;
};

// The template's view with one reference for the caller, or null.
UView* build (UIWizard* wizard, const char8* templateName, IController* controller)
{
	// A null name gives null before the description is touched. getDescription makes an empty
	// description when none was loaded, so its result needs no check and the lookup just finds
	// nothing.
	UIDescriptionElement* element = templateName ? wizard->getDescription ()->findTemplate (templateName) : nullptr;
	return element ? wizard->buildTemplate (element, controller, nullptr) : nullptr;
}

} // namespace wizardcomponent

const FUID IUIWizardService::iid (wizardcomponent::kClassIDBytes[0]);
const FUID IUIColorTransformService::iid (wizardcomponent::kColorTransformServiceBytes);
const FUID IUIColorService::iid (0x00000000, 0x00000000, 0xC0000000, 0x00000046);

const FUID UIWizardComponent::classIDs[4] = {
	FUID (wizardcomponent::kClassIDBytes[0]), FUID (wizardcomponent::kClassIDBytes[1]),
	FUID (wizardcomponent::kClassIDBytes[2]), FUID (wizardcomponent::kClassIDBytes[3])};

UIWizardComponent::UIWizardComponent () : wizard (new UIWizard), windows (new CmLinkedList) {}

UIWizardComponent::~UIWizardComponent ()
{
	// Closing tells this object, which then takes the window out of the list.
	while (windows->getCount () > 0)
	{
		// The window leaves the list and loses its listener before it closes. Closing it first
		// would call windowClosed on an object already being destroyed and change the list under
		// this loop.
		UWindow* window = static_cast<UWindow*> (windows->at (0));
		windows->removeAt (0);
		window->removeListener (this);
		window->closeWindow ();
	}
	windows->release ();
	wizard->release ();
}

tresult UIWizardComponent::queryInterface (const uint8* iid, void** obj)
{
	if (!iid || !obj)
		return kInvalidArgument;
	if (FUID () == iid)
	{
		wizard->addRef ();
		*obj = wizard;
		return kResultOk;
	}
	for (const FUID& classID : classIDs)
		if (classID == iid)
		{
			// The casts matter here and below: each interface base has its own address within the
			// object, and storing a bare "this" through the void pointer would hand out the wrong
			// vtable.
			addRef ();
			*obj = static_cast<IUIWizardService*> (this);
			return kResultOk;
		}
	if (IUIColorTransformService::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUIColorTransformService*> (this);
		return kResultOk;
	}
	// Tested before FObject gets its turn, so a request for IUnknown yields the colour service and
	// not FObject's own pointer.
	if (IUIColorService::iid == iid)
	{
		addRef ();
		*obj = static_cast<IUIColorService*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

//------------------------------------------------------------------------------
// Loading

tresult UIWizardComponent::finishLoad (bool loaded)
{
	// Runs for failed loads as well, before the alert appears. The bit is set outright, not
	// restored to its earlier state.
	UIDescription::options |= UIDescription::kResetScheme;
	if (loaded)
		return kResultOk;
	wizard->showValidationError ();
	return kResultFalse;
}

tresult UIWizardComponent::loadSkin (FUnknown* path)
{
	FNPath* native = FNPath::cast (path);
	if (!native)
		return kInvalidArgument;
	// The module's load must not reset the program's default scheme.
	UIDescription::options &= ~UIDescription::kResetScheme;
	// The load is the argument, so it has finished with the bit cleared before finishLoad sets the
	// bit again. The other two loads depend on the same order.
	return finishLoad (wizard->loadSkin (native));
}

tresult UIWizardComponent::loadDescriptionResource (void* module, const char8* name)
{
	PlatformResource resource (PlatformResource::kRawData, name, module);
	UIDescription::options &= ~UIDescription::kResetScheme;
	// False replaces the private description instead of merging into it. The resource object lives
	// on the stack and serves this one call.
	return finishLoad (wizard->loadDescriptionResource (&resource, false));
}

tresult UIWizardComponent::loadSkinPackage (void* module, const char8* name)
{
	PlatformResource resource (PlatformResource::kRawData, name, module);
	UIDescription::options &= ~UIDescription::kResetScheme;
	return finishLoad (wizard->loadSkinPackage (&resource));
}

tresult UIWizardComponent::addDescriptionText (const char8* text)
{
	// Leaves the reset-scheme bit alone and shows no alert; kResultOk says only that the text was
	// handed on.
	wizard->addDescriptionText (text);
	return kResultOk;
}

//------------------------------------------------------------------------------
// Building

tresult UIWizardComponent::runDialog (const char8* templateName, FUnknown* controller)
{
	wizardcomponent::WrappedController wrapped (controller);
	// Declared after the wrapper and so destroyed before it: the previous wizard is current again
	// by the time the wrapper is released.
	wizardcomponent::CurrentWizard current (wizard);
	return UStandardDialog::runTemplate (templateName, wrapped.get (), 0, nullptr, wizard, nullptr, 0) ? kResultOk
	                                                                                                  : kResultFalse;
}

tresult UIWizardComponent::openTemplateWindow (const char8* templateName, FUnknown* controller, int32 windowKind,
                                               IWindow** window, UWindow** opened)
{
	wizardcomponent::WrappedController wrapped (controller);
	wizardcomponent::CurrentWizard current (wizard);
	UView* view = wizardcomponent::build (wizard, templateName, wrapped.get ());
	if (!view)
		return kResultFalse;
	UWindow* made = nullptr;
	// Only a UBaseView can open a window. Any other view is released below and the call still
	// succeeds, with "opened" set to null and "window" untouched, so callers must test the window
	// and not just the result.
	if (view->isKindOf ("UBaseView"))
	{
		UBaseView* base = static_cast<UBaseView*> (view);
		base->setSettingsKey (templateName);
		made = base->openWindow (windowKind, false, true);
	}
	// The window holds the view now.
	view->release ();
	if (made)
	{
		// The list takes no reference; the listener is what keeps it valid, since windowClosed
		// removes the entry when the window goes. Adding to one without the other would leave a
		// dangling pointer.
		windows->add (made);
		made->addListener (this);
		if (window)
			*window = made->getIWindow ();
	}
	if (opened)
		*opened = made;
	return kResultOk;
}

tresult UIWizardComponent::openFloatingWindow (const char8* templateName, FUnknown* controller, IWindow** window)
{
	return openTemplateWindow (templateName, controller, 1, window);
}

tresult UIWizardComponent::openModalWindow (const char8* templateName, FUnknown* controller, IWindow** window)
{
	return openTemplateWindow (templateName, controller, 2, window);
}

tresult UIWizardComponent::openPopup (const char8* templateName, FUnknown* controller, bool running,
                                      IWindow** window)
{
	UWindow* opened = nullptr;
	tresult result = openTemplateWindow (templateName, controller, 3, window, &opened);
	// The kind test guards the cast, and the null test covers a template that built a view but
	// opened no window. The flag is set once the window is already open.
	if (result == kResultOk && running && opened && opened->isKindOf ("UPopupWindow"))
		static_cast<UPopupWindow*> (opened)->setPopupFlag (UPopupWindow::kRunningPopup, true);
	return result;
}

tresult UIWizardComponent::openPopupWithTimeout (const char8* templateName, FUnknown* controller,
                                                 int32 milliseconds, IWindow** window)
{
	UWindow* opened = nullptr;
	tresult result = openTemplateWindow (templateName, controller, 3, window, &opened);
	// Zero or a negative time sets no timer: 1500 closes the popup after 1.5 seconds, 0 leaves it
	// open until something else closes it.
	if (result == kResultOk && milliseconds >= 1 && opened && opened->isKindOf ("UPopupWindow"))
		static_cast<UPopupWindow*> (opened)->setAutoClose (milliseconds);
	return result;
}

tresult UIWizardComponent::createView (const char8* templateName, FUnknown* controller, FUnknown** view)
{
	wizardcomponent::WrappedController wrapped (controller);
	wizardcomponent::CurrentWizard current (wizard);
	UView* built = wizardcomponent::build (wizard, templateName, wrapped.get ());
	// The built view carries one reference, which passes to the caller. Without an out pointer
	// nobody would own it, so it is released here, and the result still tells whether the template
	// could be built.
	if (view)
		*view = built;
	else if (built)
		built->release ();
	return built ? kResultOk : kResultFalse;
}

tresult UIWizardComponent::createPlugViewObsolete (const char8* templateName, FUnknown* controller,
                                                   FUnknown** view)
{
	// Always passed to createView, even when the caller gave no out pointer, because the host
	// needs the view itself. On failure the caller's pointer is not written.
	FUnknown* built = nullptr;
	// Through the interface, as a module would ask.
	if (static_cast<IUIWizardService*> (this)->createView (templateName, controller, &built) != kResultOk)
		return kResultFalse;
	UView* content = static_cast<UView*> (built);
	// The host takes over the reference to the view.
	UHostPlugViewObsolete* host = new UHostPlugViewObsolete (content);
	if (view)
		*view = static_cast<INativePlugViewOld*> (host);
	else
		host->release ();
	return kResultOk;
}

tresult UIWizardComponent::createPlugView (const char8* templateName, FUnknown* controller, INativePlugView** view)
{
	FUnknown* built = nullptr;
	if (static_cast<IUIWizardService*> (this)->createView (templateName, controller, &built) != kResultOk)
		return kResultFalse;
	UView* content = static_cast<UView*> (built);
	// The host takes over the reference to the view.
	UHostPlugView* host = new UHostPlugView (content);
	if (content->isKindOf ("UBaseView"))
	{
		// A template with a size limit makes a view the module may resize.
		const Rect& limits = static_cast<UBaseView*> (content)->getSizeLimits ().rect;
		// The values -1, -1, 10000, 10000 count as no limit. Limits of -1, -1, 800, 10000 differ
		// in one edge, and that is enough to make the host resizable.
		if (limits.left != -1 || limits.top != -1 || limits.right != 10000 || limits.bottom != 10000)
			host->setResizable (true);
	}
	if (view)
		*view = static_cast<INativePlugView*> (host);
	else
		host->release ();
	return kResultOk;
}

tresult UIWizardComponent::getBitmap (const char8* name, FUnknown** image)
{
	UBitmap* bitmap = wizard->getDescription ()->getBitmap (name, true);
	if (!bitmap)
		return kResultFalse;
	if (image)
	{
		// The reference is added for the caller, as the description hands out its bitmap without
		// one. With a null "image" the call only tells whether the bitmap exists.
		bitmap->addRef ();
		*image = bitmap;
	}
	return kResultOk;
}

//------------------------------------------------------------------------------

void UIWizardComponent::windowClosed (IWindow* window)
{
	// The listener gets the interface while the list holds UWindow pointers, so entries are
	// matched through getIWindow. Returning right after the removal avoids going on with shifted
	// indices; an unknown window changes nothing.
	for (int32 i = 0; i < windows->getCount (); i++)
		if (static_cast<UWindow*> (windows->at (i))->getIWindow () == window)
		{
			windows->removeAt (i);
			return;
		}
}

int32 UIWizardComponent::countWindows () const
{
	return windows->getCount ();
}

tresult UIWizardComponent::applyColorTransforms (IColorGroupHandler* transforms)
{
	UIWizardDecorator::decorate (wizard, transforms);
	return kResultOk;
}

tresult UIWizardComponent::reserved1 (FUnknown** out)
{
	// Clearing the argument keeps a caller that ignores the result from using an uninitialised
	// pointer.
	if (out)
		*out = nullptr;
	return kResultFalse;
}

tresult UIWizardComponent::reserved2 (void*)
{
	return kResultFalse;
}

tresult UIWizardComponent::getColorAndGroup (const char8* name, uint32& argb, uint32& group)
{
	UIDescriptionElement* scheme = wizard->getDescription ()->getSchemeSection ();
	// Searches the scheme section for the element itself, because the group word is stored there
	// and getColor yields only a colour. Both outputs stay unwritten when the name is null or not
	// found.
	UIDescriptionElement* found = name ? UIDescriptionElement::findElement (scheme, name, wizardcomponent::kColorCode, true)
	                                   : nullptr;
	if (!found)
		return kResultFalse;
	UIColorElement* color = static_cast<UIColorElement*> (found);
	argb = color->color.getARGB ();
	group = color->group;
	return kResultOk;
}

tresult UIWizardComponent::getColor (const char8* name, uint32& argb)
{
	UColor color;
	// The null test comes first, so the description is never asked for a null name. On failure
	// argb keeps the caller's value.
	if (!name || !wizard->getDescription ()->getColor (name, color))
		return kResultFalse;
	argb = color.getARGB ();
	return kResultOk;
}
