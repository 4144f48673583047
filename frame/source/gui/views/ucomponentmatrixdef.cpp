/*
 * Supplies the rows, texts and clicks of a matrix view that lists service components. The static
 * createView collects the components once to measure the column widths, then makes the data
 * source, whose constructor collects them again into the array that all row numbers index. The
 * matrix view calls drawCell, editCell and mouseOverCell with a column and a row; getComponent
 * turns the row into a description or null. Drawing, clicking and the cursor share
 * isOpenableAddress, so a cell that looks like a link also reacts like one.
 */
#include "gui/views/ucomponentmatrixdef.h"

#include "base/fcomponentdescription.h"
#include "gui/script/fservicemanager.h"
#include "collect/addresssyntax.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "storage/fnpath.h"

#include <new>

namespace componentmatrix_impl {

// One title for each column, in the order of the Column enum, because createColumns indexes this
// table with the column number.
FTranslatedString columnTitles[UComponentMatrixDef::kNumColumns] = {
    FTranslatedString ("Active"), FTranslatedString ("Name"),    FTranslatedString ("Vendor"),
    FTranslatedString ("File"),   FTranslatedString ("Path"),    FTranslatedString ("Website"),
    FTranslatedString ("Contact"), FTranslatedString ("Version")};
FTranslatedString failedText ("The Component failed to initialize!");

constexpr uint32 kViewStyle = 0x180017;
constexpr int32 kLinkStyle = 4;
constexpr int32 kLinkColor = 35;
constexpr int32 kTextFont = 11;
constexpr int32 kHeaderFont = 5;
constexpr int32 kTextAlignment = 1;
constexpr int32 kTextInset = 2;

// May give null: createColumns then returns a list without columns, and drawCell leaves the cell
// unpainted.
UScheme* schemeInUse ()
{
	return UScheme::currentOrDefault ();
}

// The text without the prefix when it begins with it exactly.
void stripPrefix (String& text, const char16* prefix)
{
	// The length is tested first, so a text shorter than the prefix is left alone. With a
	// seven-character prefix, a matching text of 20 characters keeps its last 13.
	String head (prefix);
	if (text.length () >= head.length () && text.compareAt (0, head, static_cast<int32> (head.length ())) == 0)
		text.remove (0, static_cast<int32> (head.length ()));
}

} // namespace componentmatrix_impl

using namespace componentmatrix_impl;

// The array is filled here and not again, so a row number keeps its meaning for the life of the
// object. Without a service manager the table has no rows.
UComponentMatrixDef::UComponentMatrixDef () : components (0, 10)
{
	components.ownership = 2;
	if (FServiceManager* manager = FServiceManager::instance ())
		manager->collectComponents (components);
}

UComponentMatrixDef::~UComponentMatrixDef ()
{
	components.removeAll ();
}

FComponentDescription* UComponentMatrixDef::getComponent (int32 row) const
{
	if (row < 0 || row >= components.getCount ())
		return nullptr;
	return static_cast<FComponentDescription*> (components.at (row));
}

// The columns are measured from a collection of its own, made before the data source exists, so
// that an empty result costs no view.
UMatrixView* UComponentMatrixDef::createView (const URect& rect)
{
	FServiceManager* manager = FServiceManager::instance ();
	if (!manager)
		return nullptr;
	CmArray found (0, 10);
	manager->collectComponents (found);
	if (found.getCount () == 0)
		return nullptr;
	auto* def = new (std::nothrow) UComponentMatrixDef ();
	if (!def)
		return nullptr;
	UColumnList* columns = createColumns (found);
	auto* view = new (std::nothrow) UMatrixView (rect, kViewStyle, 0, def, columns, 16, 0);
	if (!view)
	{
		// Without a view nobody has taken over the data source and the columns, so both are
		// released here.
		def->release ();
		if (columns)
			columns->release ();
		return nullptr;
	}
	view->setAttachment (UView::kAttachAll);
	return view;
}

// The check box column holds no text to measure, so it is as wide as its title plus 8. The others
// follow their contents and not their titles: a column whose texts are all empty gets width 0.
UColumnList* UComponentMatrixDef::createColumns (CmContainer& descriptions)
{
	auto* columns = new (std::nothrow) UColumnList (3);
	UScheme* scheme = schemeInUse ();
	if (!columns || !scheme)
		return columns;
	UFont headerFont (scheme->getFont (kHeaderFont));
	UFont textFont (scheme->getFont (kTextFont));
	for (int32 column = 0; column < kNumColumns; column++)
	{
		const char16* title = columnTitles[column].get ();
		int32 width = column == kActive ? headerFont.getStringWidth (title) + 8
		                                : getColumnWidth (descriptions, column, textFont);
		columns->addColumn (width, title, width, 0, nullptr);
	}
	return columns;
}

// The text is emptied first, so a null description, a missing module path or an unknown column
// leaves no text from an earlier call. getColumnWidth relies on this, as it reuses one string for
// all rows.
void UComponentMatrixDef::getColumnText (FComponentDescription* description, int32 column, String& text)
{
	text.assign (u"");
	if (!description)
		return;
	switch (column)
	{
		case kName:
			text.assign (description->getName ());
			break;
		case kVendor:
			text.assign (description->getVendor ());
			break;
		case kFile:
			text.assign (description->getModuleName ());
			break;
		case kPath:
			if (FNPath* path = description->getModulePath ())
			{
				// Shows the folder without its closing backslash, so "C:\Mods\" becomes "C:\Mods".
				// The length test keeps charAt16 from being asked for position -1 of an empty
				// text.
				text.assign (path->getFolder ());
				if (text.length () > 0 && text.charAt16 (text.length () - 1) == u'\\')
					text.remove (text.length () - 1, 1);
			}
			break;
		case kWebsite:
			text.assign (description->getUrl ());
			stripPrefix (text, u"http://");
			break;
		case kContact:
			text.assign (description->getEmail ());
			stripPrefix (text, u"mailto:");
			break;
		case kVersion:
			text.assign (description->getVersion ());
			break;
		default:
			break;
	}
}

// Empty texts are skipped. Texts 40 and 65 wide with an empty one between them give 65 + 8 = 73.
int32 UComponentMatrixDef::getColumnWidth (CmContainer& descriptions, int32 column, UFont& font)
{
	int32 widest = 0;
	bool anyText = false;
	String text;
	for (int32 i = 0; i < descriptions.getCount (); i++)
	{
		getColumnText (static_cast<FComponentDescription*> (descriptions.at (i)), column, text);
		if (text.isEmpty ())
			continue;
		anyText = true;
		int32 width = font.getStringWidth (text.text16 ());
		if (width > widest)
			widest = width;
	}
	return anyText ? widest + 8 : 0;
}

// Tests the address as the component gives it, not the shortened text of getColumnText. The
// description must not be null; callers check it first.
bool UComponentMatrixDef::isOpenableAddress (FComponentDescription* description, int32 column) const
{
	if (column == kWebsite)
		return isUrlAddress (description->getUrl ());
	if (column == kContact)
		return isEmailAddress (description->getEmail ());
	return false;
}

bool UComponentMatrixDef::drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row)
{
	FComponentDescription* description = getComponent (row);
	if (!description)
		return false;
	UScheme* scheme = schemeInUse ();
	if (!scheme)
		return true;
	port.setFont (scheme->getFont (kTextFont));
	UFont linkFont (scheme->getFont (kTextFont));
	linkFont.setStyle (kLinkStyle);
	UMatrixView* view = getMatrixView ();
	// Only rows that are not selected get the link colour; in a selected row the link keeps the
	// colour of the scheme's text font.
	if (!view || !view->isRowSelected (row))
		linkFont.setColor (scheme->getStandardColor (kLinkColor));

	if (column == kActive)
	{
		// The box: the field's colour when the component is on, the face's
		// (its disabled look) when it is off.
		const bool on = description->isAvailable ();
		port.setBrush (UBrush (scheme->getStandardColor (on ? UScheme::kDataFieldBack : UScheme::kButtonFace)));
		// One pixel is left free on each side, so a cell from 10 to 30 is filled from 11 to 29.
		URect inner (rect.rect.left + 1, rect.rect.top + 1, rect.rect.right - 1, rect.rect.bottom - 1);
		port.fillRect (inner);
		if (on)
			scheme->drawCheckMark (&port, rect, UColor (0));
		return true;
	}
	if (column < 0 || column >= kNumColumns)
		return true;
	if (isOpenableAddress (description, column))
		port.setFont (linkFont);
	String text;
	getColumnText (description, column, text);
	port.drawStringInRect (text.text16 (), rect, kTextAlignment, kTextInset);
	return true;
}

// Handles both the check box and the links. A row without a component, or a missing service
// manager, ends it without effect.
void UComponentMatrixDef::click (int32 column, int32 row)
{
	FComponentDescription* description = getComponent (row);
	FServiceManager* manager = FServiceManager::instance ();
	if (!description || !manager)
		return;
	if (column == kActive)
	{
		// The new state is set before the service is started or stopped and taken back if that
		// fails. It is stored only afterwards, so a failed start is stored as off and a failed
		// stop as on.
		description->setAvailable (!description->isAvailable ());
		if (description->isAvailable ())
		{
			if (!manager->startServiceByID (description->getClassID ()))
			{
				UAlertController::showAlert (failedText.get (), 0, nullptr, nullptr, nullptr, nullptr);
				description->setAvailable (false);
			}
		}
		else if (!manager->stopService (description->getClassID ()))
			description->setAvailable (true);
		manager->storeAvailability ();
		if (UMatrixView* view = getMatrixView ())
			view->invalidateRow (row);
		return;
	}
	if (!isOpenableAddress (description, column))
		return;
	// The browser object is made at the first link clicked and kept in the shared instance for
	// later ones.
	if (!GHTMLBrowser::instance)
		GHTMLBrowser::instance = new (std::nothrow) GHTMLBrowser (GHTMLBrowser::kFileAssociation);
	GHTMLBrowser* browser = GHTMLBrowser::instance;
	if (!browser)
		return;
	if (column == kWebsite)
		browser->openURL (description->getUrl ());
	else
		browser->mailTo (description->getEmail (), description->getName (), nullptr);
}

void UComponentMatrixDef::getCursor (int32 column, int32 row)
{
	UMatrixView* view = getMatrixView ();
	if (!view)
		return;
	FComponentDescription* description = getComponent (row);
	if (description && isOpenableAddress (description, column))
		view->setCursorByName ("pointhand");
	else
		view->resetCursor ();
}

// The row count goes to the view before the base class takes the view over. Null, which detaches
// the view, has no rows to set.
void UComponentMatrixDef::setMatrixView (UMatrixView* view)
{
	if (view)
		view->setRowCount (components.getCount ());
	UMatrixDef::setMatrixView (view);
}

// The answer is false even after a click, as no editor is opened. Keyboard calls do nothing, so
// moving through the cells with keys cannot start or stop a service.
bool UComponentMatrixDef::editCell (const URect&, int32 column, int32 row, bool byKeyboard)
{
	if (!byKeyboard)
		click (column, row);
	return false;
}

bool UComponentMatrixDef::mouseOverCell (int32 column, int32 row)
{
	getCursor (column, row);
	return false;
}
