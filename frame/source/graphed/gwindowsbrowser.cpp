/*
 * Shows the application's open windows as a tree and lets the user activate, minimize, restore or
 * close them. The informer fills the tree from the desktop and, being registered there as a
 * dependent, rebuilds it when the desktop reports a change. The browser view places the tree
 * beside a column of buttons; a button's value comes back to its objectChanged() with a tag, which
 * perform() carries out on the windows picked by the mode value. OK and the tag -1 go on to the
 * enclosing frame, either a modal dialog or a document window that keeps its place in the
 * settings.
 */
#include "graphed/gwindowsbrowser.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "collect/cmarray.h"
#include "graphed/gselection.h"
#include "graphed/gtree.h"
#include "graphed/gtreeiterator.h"
#include "graphed/gtreeview.h"
#include "graphed/gtreeviewerbase.h"
#include "gui/app/uapp.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/uoptionmenu.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <new>

MetaClass GWindowsInformer::metaClass ("GWindowsInformer", nullptr, nullptr, &GTreeInformer::metaClass);
MetaClass GWindowsBrowserView::metaClass ("GWindowsBrowserView", nullptr, nullptr, &UView::metaClass);
MetaClass GWindowsBrowserDialog::metaClass ("GWindowsBrowserDialog", nullptr, nullptr, &UModalDialog::metaClass);
MetaClass GWindowsBrowserWindow::metaClass ("GWindowsBrowserWindow", nullptr, nullptr, &UDocWindow::metaClass);

namespace gwindowsbrowser_detail {

// One value for all browser views. perform() sets it from the mode for the length of one command
// and then puts the former value back; the tag kCascadedFlag changes it lastingly.
bool cascaded = false;

const char16* tr (const char16* key)
{
	return FTranslationTable::lookup (key);
}

// Kept in "Cascaded Minimize" only; nothing shows it.
[[maybe_unused]] const char16* const kCascadedMinimize = u"Cascaded Minimize";

constexpr int32 kInformerFlags = 5;
constexpr uint32 kTreeStyle = 0x43a;
constexpr uint32 kTreeScrollStyle = 0x18803;
constexpr int32 kBarWidth = 16;
constexpr uint32 kTopRight = 0x700;
constexpr uint32 kAllSides = 0xF00;
// Tree walk: descend, objects only.
constexpr int32 kEveryWindow = 9;

GTree* makeWindowTree ()
{
	// The desktop is the root object, so the tree grows from its windows as getSubObjects() lists
	// them. A failed allocation gives null, which is why users of getTree() test it.
	return new (std::nothrow) GTree (nullptr, gDesktop, 0);
}

UWindow* asWindow (CmObject* object)
{
	return object && object->isKindOf ("UWindow") ? static_cast<UWindow*> (object) : nullptr;
}

FDefaults* settings ()
{
	// Null when there is no pool, so callers must test the result before reading or writing.
	FDefaultPool* pool = FDefaultPool::instance ();
	return pool ? pool->getDefaults (GWindowsBrowserWindow::kSettingsGroup, 0, true) : nullptr;
}

// The initial frame of the browser window, where the user has none yet.
bool initBrowserSettings ()
{
	if (FDefaults* group = settings ())
	{
		group->initInt ("Width", 350);
		group->initInt ("Height", 350);
		// An XPos of -1 marks a window without a stored place; the window's constructor then
		// centers it and does not read YPos.
		group->initInt ("XPos", -1);
		group->initInt ("YPos", -1);
	}
	return true;
}

OneTimeProcedure browserSettingsAtStartup (true, &initBrowserSettings, "GWindowsBrowser", 50);

// margin, button height and 1.5 button widths of the scheme.
struct Metrics
{
	int32 margin = 5;
	int32 buttonHeight = 20;
	int32 width = 120;

	explicit Metrics (UScheme* scheme)
	{
		if (!scheme)
			return;
		margin = scheme->getMetric (0);
		buttonHeight = scheme->getMetric (1);
		// Multiplied before dividing, because 3 / 2 alone would be 1 in integers: a scheme value
		// of 75 gives 225 / 2 = 112.
		width = scheme->getMetric (2) * 3 / 2;
	}
};

} // namespace gwindowsbrowser_detail

namespace gwb = gwindowsbrowser_detail;

//------------------------------------------------------------------------------
// GWindowsInformer
//------------------------------------------------------------------------------
GWindowsInformer::GWindowsInformer () : GTreeInformer (gwb::makeWindowTree (), gwb::kInformerFlags), desktop (nullptr)
{
	// The informer holds the tree now.
	if (GTree* own = getTree ())
	{
		// The reference that came from new is given up here, or the tree would outlive the
		// informer.
		own->release ();
		own->expandAll (true);
	}
	watchDesktop ();
}

GWindowsInformer::GWindowsInformer (const GWindowsInformer& other) : GTreeInformer (other), desktop (nullptr)
{
	// Each copy registers itself, because its destructor takes one registration off the desktop.
	watchDesktop ();
}

GWindowsInformer::~GWindowsInformer ()
{
	if (desktop)
		desktop->removeDependent (this);
}

CmObject* GWindowsInformer::clone ()
{
	return new (std::nothrow) GWindowsInformer (*this);
}

void GWindowsInformer::watchDesktop ()
{
	desktop = gDesktop;
	if (desktop)
		desktop->addDependent (this);
}

void GWindowsInformer::objectChanged (CmObject* changed, int32 message)
{
	if (!changed || changed != static_cast<CmObject*> (desktop))
	{
		GTreeInformer::objectChanged (changed, message);
		return;
	}
	// Changing selections and focus calls out to viewers, which could drop the last reference to
	// the informer, so it holds itself until the rebuild is done.
	TRefHolder<GWindowsInformer> keep (this);
	auto eachViewer = [this] (auto action) {
		for (int32 i = 0; i < getViewers ().getCount (); i++)
			if (CmObject* viewer = getViewer (i); viewer && viewer->isKindOf ("GTreeViewerBase"))
				action (static_cast<GTreeViewerBase*> (viewer));
	};
	// The entries go: nothing may keep pointing at them.
	eachViewer ([] (GTreeViewerBase* viewer) {
		if (GSelection* selection = viewer->getSelection ())
			selection->removeAll ();
		viewer->setFocusEntry (nullptr, true, true, true);
	});
	if (GTree* own = getTree ())
	{
		own->removeAll ();
		own->expandAll (true);
	}
	eachViewer ([] (GTreeViewerBase* viewer) {
		viewer->updateFrameSize (true, true);
		viewer->redraw ();
	});
}

const char16* GWindowsInformer::getObjectTitle (CmObject* object)
{
	UWindow* window = gwb::asWindow (object);
	if (!window)
		return nullptr;
	// The returned text lives in titleBuffer and the next call overwrites it, so a caller that
	// needs two titles must copy the first.
	titleBuffer.assign (window->getName ());
	titleBuffer.makeWide ();
	return titleBuffer.text16 ();
}

int32 GWindowsInformer::getObjectIcon (CmObject* /*object*/, bool /*open*/, UBitmap*& /*icon*/)
{
	return -1;
}

bool GWindowsInformer::openEntry (GTreeEntry* entry, const URect& /*cell*/, int32 /*column*/, CmObject* /*viewer*/,
                                  int32 mode)
{
	UWindow* window = entry ? gwb::asWindow (entry->getDataObject ()) : nullptr;
	// Bit 0x1 must be set and 0x2 clear: mode 1 opens, while modes 0, 2 and 3 are refused, as is
	// an entry whose object is no window.
	if (!(mode & 0x1) || (mode & 0x2) || !window)
		return false;
	window->activate ();
	// The browser keeps the keyboard.
	if (gDesktop)
	{
		// Done after activate(), which can move the focus to the other window. The focus goes to
		// the first viewer, or to none if that is missing or no view.
		CmObject* first = getViewer (0);
		gDesktop->setFocusView (first && first->isKindOf ("UView") ? static_cast<UView*> (first) : nullptr);
	}
	return true;
}

bool GWindowsInformer::isFolderObject (CmObject* object, GTreeEntry* /*parent*/)
{
	// Any window may own others, so each counts as a folder, even one whose list turns out empty.
	return gwb::asWindow (object) != nullptr;
}

bool GWindowsInformer::getSubObjects (CmObject* object, CmContainer* list, uint8& /*options*/)
{
	UWindow* window = gwb::asWindow (object);
	if (!window || !list)
		return false;
	if (window == static_cast<UWindow*> (gDesktop))
	{
		// The desktop's children are the top-level windows.
		for (int32 i = 0; i < gDesktop->countWindows (); i++)
		{
			UWindow* child = gDesktop->getWindow (i);
			// Windows owned by another window are left out here because they appear under their
			// owner; otherwise they would be listed twice.
			if (child && (!child->getOwner () || child->getOwner () == window))
				list->add (child);
		}
		return true;
	}
	for (UWindow* child : window->getOwnedWindows ())
		if (child)
			list->add (child);
	return true;
}

int32 GWindowsInformer::countWindows ()
{
	int32 count = 0;
	GTree* own = getTree ();
	if (!own)
		return 0;
	GTreeIterator iterator (own, gwb::kEveryWindow);
	while (GTreeEntry* entry = iterator.next ())
	{
		CmObject* data = entry->getDataObject ();
		// The desktop is the tree's root and is not counted: with two top-level windows, one of
		// them owning a third, the result is 3.
		if (data && data != static_cast<CmObject*> (gDesktop))
			count++;
	}
	return count;
}

//------------------------------------------------------------------------------
// GWindowsBrowserView
//------------------------------------------------------------------------------
GWindowsBrowserView::GWindowsBrowserView (const URect& frame)
: UView (frame, "GWindowsBrowserView"), informer (nullptr), modeValue (nullptr), ownsParts (true)
{
	gwb::Metrics metrics (getScheme () ? getScheme () : UScheme::getMainScheme ());
	const int32 m = metrics.margin;
	const int32 w = metrics.width;
	const int32 bh = metrics.buttonHeight;
	URect area;
	getSize (area);
	// With a margin of 5, a width of 120 and a 350 by 350 area at the origin, inner runs from 5 to
	// 345, the tree from 5 to 220 and the buttons from 225 to 345.
	Rect inner (area.rect.left + m, area.rect.top + m, area.rect.right - m, area.rect.bottom - m);

	informer = new (std::nothrow) GWindowsInformer;
	if (informer)
	{
		Rect treeRect (inner.left, inner.top, inner.right - (w + m), inner.bottom);
		if (auto* tree = new (std::nothrow)
		        GTreeView (URect (treeRect), informer, gwb::kTreeStyle, gwb::kTreeScrollStyle, gwb::kBarWidth))
		{
			tree->setAttachment (gwb::kAllSides);
			addView (tree);
		}
	}

	const int32 left = inner.right - w;
	int32 top = inner.top;
	// With tag 0 the control does not get this view as its value owner. The mode toggle is placed
	// that way, so choosing a mode starts no command; perform() reads the value when a button is
	// pressed.
	auto place = [this] (UView* control, int32 tag) {
		if (!control)
			return;
		control->setAttachment (gwb::kTopRight);
		if (tag != 0 && control->isKindOf ("UControl"))
			static_cast<UControl*> (control)->setValueOwner (this, tag);
		addView (control);
	};
	auto button = [&] (const char16* title, int32 tag) {
		String text (title);
		text.makeNarrow ();
		auto* made = new (std::nothrow) UTextButton (URect (left, top, left + w, top + bh), nullptr, text.text8 (), 0);
		place (made, tag);
		// top moves on after each button, so the order of the calls below is the order on screen.
		// The extra margin after OK sets that button apart.
		top += bh + m;
	};

	button (gwb::tr (u"OK"), kOK);
	top += m;
	const char16* modes[] = {gwb::tr (u"Selected"), gwb::tr (u"Cascaded"), gwb::tr (u"All"), nullptr};
	modeValue = new (std::nothrow) UStringListValue (modes);
	if (modeValue)
	{
		String title (gwb::tr (u"Mode"));
		title.makeNarrow ();
		auto* toggle = new (std::nothrow)
		    UOptionToggle (URect (left, top, left + w, top + bh), 0, modeValue, title.text8 (), w * 3 / 4);
		place (toggle, 0);
		top += bh + m;
	}
	if (gApplication && gApplication->getStartupMode () == 0)
		button (gwb::tr (u"Activate"), kActivate);
	button (gwb::tr (u"Minimize"), kMinimize);
	button (gwb::tr (u"Restore"), kRestore);
	button (gwb::tr (u"Close Windows"), kCloseWindows);
	if (UOnlineHelp::getInstance ())
	{
		int32 bottom = inner.bottom;
		auto* help = new (std::nothrow) UHelpButton (URect (left, bottom - bh, left + w, bottom), nullptr,
		                                             "window/windows");
		place (help, 0);
	}
	sizeToSubviews (m, m);
	setAttachment (gwb::kAllSides);
}

// A copy shares the informer and the mode value without taking a reference, and ownsParts tells
// its destructor to leave both to the original.
GWindowsBrowserView::GWindowsBrowserView (const GWindowsBrowserView& other)
: UView (other), informer (other.informer), modeValue (other.modeValue), ownsParts (false)
{}

GWindowsBrowserView::~GWindowsBrowserView ()
{
	if (!ownsParts)
		return;
	if (informer)
		informer->release ();
	if (modeValue)
		modeValue->release ();
}

CmObject* GWindowsBrowserView::clone ()
{
	return new (std::nothrow) GWindowsBrowserView (*this);
}

bool GWindowsBrowserView::isCascaded ()
{
	return gwb::cascaded;
}

void GWindowsBrowserView::setCascaded (bool state)
{
	gwb::cascaded = state;
}

void GWindowsBrowserView::collectSelected (CmContainer& list)
{
	if (informer)
		informer->getSelectedObjects (&list, 1, nullptr);
}

void GWindowsBrowserView::objectChanged (CmObject* changed, int32 message)
{
	if (message != 1 || !changed || !changed->isKindOf ("UValue"))
	{
		UView::objectChanged (changed, message);
		return;
	}
	auto* value = static_cast<UValue*> (changed);
	int32 tag = value->getTag ();
	if (tag == kOK || tag == -1)
	{
		// The frame decides what follows: the dialog just closes, while the document window on OK
		// also sends a message to the selected window.
		if (UWindow* window = getWindow ())
			window->objectChanged (value, 1);
		return;
	}
	if (tag == kCascadedFlag)
	{
		setCascaded (value->getIntValue () != 0);
		return;
	}
	// The command may close the window this view sits in, so the view holds itself until perform()
	// returns.
	TRefHolder<GWindowsBrowserView> keep (this);
	perform (tag);
}

void GWindowsBrowserView::perform (int32 tag)
{
	bool kept = gwb::cascaded;
	int32 mode = modeValue ? modeValue->getIntValue () : kSelected;
	gwb::cascaded = mode == kCascaded;

	CmArray windows (0, 10);
	windows.ownership = 0;
	// In the mode All the list comes from the whole tree without the desktop. In the other modes,
	// or without an informer or a tree, it is the selection.
	if (mode == kAll && informer && informer->getTree ())
	{
		GTreeIterator iterator (informer->getTree (), gwb::kEveryWindow);
		while (GTreeEntry* entry = iterator.next ())
		{
			CmObject* data = entry->getDataObject ();
			if (data && data != static_cast<CmObject*> (gDesktop) && !windows.containsIdentical (data))
				windows.add (data);
		}
	}
	else
		collectSelected (windows);

	auto each = [&windows] (auto action) {
		for (int32 i = 0; i < windows.getCount (); i++)
			if (UWindow* window = gwb::asWindow (windows.at (i)))
				action (window);
	};
	switch (tag)
	{
		case kMinimize:
		{
			// One window keeps its maximized state for when it comes back.
			bool several = windows.getCount () > 1;
			each ([several] (UWindow* window) {
				if (several)
					window->setMaximized (false);
				window->setMinimized (true);
			});
			break;
		}
		case kRestore:
			each ([] (UWindow* window) { window->setMinimized (false); });
			break;
		case kActivate:
		{
			// Example for the mode All with windows A, B and C and B selected: B is activated, and
			// all three are taken out of the minimized state. The selection is merged in by
			// identity so that no window is handled twice.
			CmArray selected (0, 10);
			selected.ownership = 0;
			collectSelected (selected);
			if (UWindow* first = gwb::asWindow (selected.getCount () > 0 ? selected.at (0) : nullptr))
				first->activate ();
			for (int32 i = 0; i < selected.getCount (); i++)
				if (!windows.containsIdentical (selected.at (i)))
					windows.add (selected.at (i));
			each ([] (UWindow* window) { window->setMinimized (false); });
			break;
		}
		case kCloseWindows:
		{
			// The windows are gathered before the first request, because closing can change the
			// desktop's list and an index running over it could then skip some. In the mode All
			// the windows without an owner are asked.
			std::vector<UWindow*> asked;
			if (mode == kAll && gDesktop)
			{
				for (int32 i = 0; i < gDesktop->countWindows (); i++)
					if (UWindow* window = gDesktop->getWindow (i); window && !window->getOwner ())
						asked.push_back (window);
			}
			else
				each ([&asked] (UWindow* window) { asked.push_back (window); });
			for (UWindow* window : asked)
				window->requestClose ();
			break;
		}
		default:
			break;
	}
	// Reached for unknown tags too, so the flag is put back whatever the command was.
	gwb::cascaded = kept;
}

//------------------------------------------------------------------------------
// The frames
//------------------------------------------------------------------------------
GWindowsBrowserDialog::GWindowsBrowserDialog () : UModalDialog (URect (0, 0, 450, 350), 0x2000, gwb::tr (u"Windows"))
{
	URect area;
	getSize (area);
	if (auto* view = new (std::nothrow) GWindowsBrowserView (area))
		addView (view);
	sizeToSubviews (0, 0);
}

GWindowsBrowserView* GWindowsBrowserDialog::getBrowserView () const
{
	UView* first = getFirstSubview ();
	return first && first->isKindOf ("GWindowsBrowserView") ? static_cast<GWindowsBrowserView*> (first) : nullptr;
}

void GWindowsBrowserDialog::objectChanged (CmObject* changed, int32 message)
{
	if (message == 1 && changed && changed->isKindOf ("UValue"))
	{
		int32 tag = static_cast<UValue*> (changed)->getTag ();
		if (tag == GWindowsBrowserView::kOK || tag == -1)
		{
			requestClose ();
			return;
		}
	}
	UModalDialog::objectChanged (changed, message);
}

GWindowsBrowserWindow::GWindowsBrowserWindow () : UDocWindow (URect (0, 0, 350, 350), 0x820f1, "Windows")
{
	String title (gwb::tr (u"Windows"));
	title.makeNarrow ();
	setName (title.text8 ());
	URect area;
	getSize (area);
	if (auto* view = new (std::nothrow) GWindowsBrowserView (area))
	{
		view->setAttachment (gwb::kAllSides);
		addView (view);
	}
	if (FDefaults* group = gwb::settings ())
	{
		int32 x = group->getInt ("XPos");
		if (x == -1)
			center ();
		else
		{
			int32 y = group->getInt ("YPos");
			setFrame (URect (x, y, x + group->getInt ("Width"), y + group->getInt ("Height")), false);
		}
	}
	gwb::Metrics metrics (getScheme () ? getScheme () : UScheme::getMainScheme ());
	// Left and top carry the smallest size, right and bottom the largest: a margin of 5, a button
	// height of 20 and a width of 120 give at least 240 by 155 and at most 1000 by 1000.
	setSizeLimits (URect (2 * metrics.width, 7 * metrics.margin + 6 * metrics.buttonHeight, 1000, 1000));
	show ();
}

GWindowsBrowserWindow::~GWindowsBrowserWindow ()
{
	if (FDefaults* group = gwb::settings ())
	{
		// The size that placing the window takes back: its inner size.
		URect inner;
		getSize (inner);
		group->setInt ("Width", inner.rect.getWidth ());
		group->setInt ("Height", inner.rect.getHeight ());
		group->setInt ("XPos", getFrame ().rect.left);
		group->setInt ("YPos", getFrame ().rect.top);
	}
}

GWindowsBrowserView* GWindowsBrowserWindow::getBrowserView () const
{
	UView* first = getFirstSubview ();
	return first && first->isKindOf ("GWindowsBrowserView") ? static_cast<GWindowsBrowserView*> (first) : nullptr;
}

int32 GWindowsBrowserWindow::countListed () const
{
	GWindowsBrowserView* view = getBrowserView ();
	return view && view->getInformer () ? view->getInformer ()->countWindows () : 0;
}

void GWindowsBrowserWindow::objectChanged (CmObject* changed, int32 message)
{
	if (message == 1 && changed && changed->isKindOf ("UValue"))
	{
		int32 tag = static_cast<UValue*> (changed)->getTag ();
		if (tag == GWindowsBrowserView::kOK || tag == -1)
		{
			CmArray selected (0, 10);
			selected.ownership = 0;
			// The tag -1 collects nothing, so the window closes without activating another. On OK
			// the first selected window alone gets the message, and an empty selection simply
			// closes the browser.
			if (tag == GWindowsBrowserView::kOK)
				if (GWindowsBrowserView* view = getBrowserView ())
					view->collectSelected (selected);
			if (selected.getCount () > 0 && gMessenger)
				gMessenger->post (selected.at (0), new FMessage ("Activate"));
			requestClose ();
			return;
		}
	}
	UDocWindow::objectChanged (changed, message);
}
