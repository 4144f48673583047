/*
 * Puts a single string list into a document window of its own and forwards text calls to it. The
 * registry gets objects from createInstance; open then builds the window, still hidden, with the
 * list inside, and has to come before the other calls have anything to act on. setVisible works on
 * the window alone, while appendString, removeAll and countStrings go through the list pointer.
 */
#include "gui/views/ustringlistwindow.h"

#include "base/fclassregistry.h"
#include "base/fstring.h"
#include "gui/app/udocwindow.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ustringlist.h"

#include <new>

// 6B 4D AD F4 B0 9A 36 47 86 BE 9F 4A 58 A7 AA 79
constinit const FUID IStringListWindow::iid (0xF4AD4D6B, 0x9AB04736, 0x86BE9F4A, 0x58A7AA79);

// Known by class identifier only.
MetaClass UStringListWindow::metaClass (nullptr, &UStringListWindow::createInstance, IStringListWindow::iid.bytes ());

namespace {

constexpr int32 kStringListWindowMargin = 0;  // the scheme metric "margin"

} // namespace

UStringListWindow::UStringListWindow () = default;

UStringListWindow::~UStringListWindow ()
{
	// The window's close takes the reference this object holds: at once for
	// a hidden window, when the user closes a shown one.
	if (window && !window->isVisible ())
		window->close ();
}

FUnknown* UStringListWindow::createInstance ()
{
	auto* made = new (std::nothrow) UStringListWindow;
	// Converting through IStringListWindow fixes which base address the caller receives as
	// FUnknown.
	return made ? static_cast<IStringListWindow*> (made) : nullptr;
}

tresult UStringListWindow::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IStringListWindow::iid == iid)
	{
		// The caller receives a reference of its own and has to release it.
		addRef ();
		*obj = static_cast<IStringListWindow*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult UStringListWindow::open (const char16* title)
{
	// A repeated open keeps the first window with its title and contents.
	if (window)
		return 1;
	String name (title ? title : u"");
	window = new (std::nothrow) UDocWindow (URect (0, 0, 500, 500), 0xD0, name.text8 ());
	if (!window)
		return kUnexpected;
	UScheme* scheme = window->getScheme ();
	int32 m = scheme ? scheme->getMetric (kStringListWindowMargin) : 0;
	const Rect& r = window->getFrame ().rect;
	// With m at 8 and a frame 500 wide and high, the list spans 8 to 492 both ways.
	list = new (std::nothrow) UStringList (URect (m, m, r.getWidth () - m, r.getHeight () - m), 0x13, 0, nullptr);
	if (list)
	{
		list->setAttachment (UView::kAttachAll);
		window->addView (list);
	}
	window->center ();
	return kResultOk;
}

tresult UStringListWindow::setVisible (bool visible)
{
	if (!window)
		return kUnexpected;
	if (visible)
		window->show ();
	else
		window->hide ();
	return kResultOk;
}

tresult UStringListWindow::appendString (const char16* text)
{
	if (!list)
		return kUnexpected;
	list->appendString (text);
	return kResultOk;
}

tresult UStringListWindow::removeAll ()
{
	if (!list)
		return kUnexpected;
	list->removeAll ();
	return kResultOk;
}

int32 UStringListWindow::countStrings ()
{
	return list ? list->countStrings () : 0;
}
