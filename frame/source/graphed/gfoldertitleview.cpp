/*
 * Draws a header line made of a fixed prefix and a folder path, and keeps the path current by
 * depending on a folder viewer. A change announced by that viewer leads to updateTitle, which asks
 * the tree for the path, stores it as the view's name and invalidates the area right of the
 * prefix. Drawing reads the name back, so the two steps share no other state.
 */
#include "graphed/gfoldertitleview.h"

#include "base/fclassregistry.h"
#include "graphed/gfolderviewer.h"
#include "graphed/gtree.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"

#include <new>

MetaClass GFolderTitleView::metaClass ("GFolderTitleView", nullptr, nullptr, &UView::metaClass);

namespace gfoldertitleview_detail {

const char16* const kViewingText = u"Viewing: ";

// Redrawn on a title change: the path, right of the prefix.
constexpr int32 kPrefixWidth = 50;

} // namespace gfoldertitleview_detail

GFolderTitleView::GFolderTitleView (const URect& frame, GFolderViewer* viewer) : UView (frame, nullptr)
{
	sizeToFit ();
	follow (viewer);
	if (folderViewer)
		updateTitle ();
}

// The copy takes its own reference and dependency through follow, because its destructor gives up
// one of each.
GFolderTitleView::GFolderTitleView (const GFolderTitleView& other) : UView (other) { follow (other.folderViewer); }

GFolderTitleView::~GFolderTitleView ()
{
	if (folderViewer)
	{
		// The dependency ends before the release, which may destroy the viewer.
		folderViewer->removeDependent (this);
		folderViewer->release ();
		folderViewer = nullptr;
	}
}

void GFolderTitleView::follow (GFolderViewer* viewer)
{
	folderViewer = viewer;
	if (folderViewer)
	{
		folderViewer->addRef ();
		folderViewer->addDependent (this);
	}
}

CmObject* GFolderTitleView::clone () { return new (std::nothrow) GFolderTitleView (*this); }

void GFolderTitleView::sizeToFit ()
{
	// A frame 200 wide and 20 high gives left 2, top 2, right 199, bottom 18.
	size.rect = Rect (2, 2, frame.rect.getWidth () - 1, frame.rect.getHeight () - 2);
}

void GFolderTitleView::objectChanged (CmObject* changed, int32)
{
	if (changed && changed == static_cast<CmObject*> (folderViewer))
		updateTitle ();
}

void GFolderTitleView::updateTitle ()
{
	GTreeEntry* shown = folderViewer ? folderViewer->folder () : nullptr;
	// Without a viewer, a folder or a tree the last title stays on screen.
	GTree* tree = shown ? shown->getTree () : nullptr;
	if (!tree)
		return;
	// The path text keeps a partial path on failure: build it apart.
	String path;
	if (!tree->getPathText (shown, path, u'\\', nullptr))
		return;
	setName16 (path.text16 ());
	URect changedPart (size);
	changedPart.rect.left += gfoldertitleview_detail::kPrefixWidth;
	invalidAndRedraw (changedPart);
}

bool GFolderTitleView::draw (const URect& update)
{
	drawFrame ();
	UDrawPort port (this);
	port.setBrush (UBrush (getBackgroundColor ()));
	port.fillRect (update);
	String text (FTranslationTable::lookup (gfoldertitleview_detail::kViewingText));
	text.append (getName ().text16 ());
	UScheme* scheme = getScheme ();
	UFont font;
	// Without a scheme the default font is used and the text starts at the left edge of the area.
	if (scheme)
		font = scheme->getFont (1);
	font.setColor (UColor (0));
	port.setFont (font);
	URect area (size);
	if (scheme)
		area.rect.left += scheme->getMetric (0);
	port.drawStringInRect (text.text16 (), area, 1, 0);
	return true;
}

bool GFolderTitleView::drawFrame ()
{
	UScheme* scheme = getScheme ();
	if (!scheme)
		return true;
	UDrawPort port (this);
	port.attachView ();
	scheme->drawElement (&port, URect (1, 1, frame.rect.getWidth (), frame.rect.getHeight () - 1), 3, nullptr);
	return true;
}
