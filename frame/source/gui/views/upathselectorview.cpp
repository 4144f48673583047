/*
 * Keeps a file or folder path in step with the text that shows it, once as a view with a field and
 * browse button, once as a controller with values only, and keeps a list of paths in step with a
 * list of strings. Typed text arrives in objectChanged and goes to commitText, which copies it
 * into the path object or, if a required path does not exist, puts the old text back. A browse
 * value above 0 commits the text first, then runs a file selector and shows its choice. The list
 * controller changes its container and its strings together, by index.
 */
#include "gui/views/upathselectorview.h"

#include "base/fclassregistry.h"
#include "collect/cmcontainer.h"
#include "gui/app/ucontrol.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"
#include "gui/controls/ulabel.h"
#include "gui/controls/utextedit.h"
#include "gui/dialogs/ufileselector.h"
#include "gui/draw/uscheme.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <new>

MetaClass UPathSelectorView::metaClass ("UPathSelectorView", nullptr, nullptr, &UView::metaClass);
MetaClass UPathController::metaClass ("UPathController", nullptr, nullptr, &UValueContainer::metaClass);
MetaClass UPathListController::metaClass ("UPathListController", nullptr, nullptr, &FController::metaClass);

namespace pathselector_detail {

constexpr int32 kFieldStyle = 0x81;
constexpr int32 kHideInactiveFieldStyle = 0x89;
constexpr int32 kSelectorOption = 2;

FPath::PathType pathTypeFor (bool folder)
{
	return folder ? FPath::kFolder : FPath::kFile;
}

String nativeText (const FNPath* path)
{
	// The zeroed buffer makes a null path come out as an empty string.
	char16 buffer[FNPath::kMaxPath] = {};
	if (path)
		path->getNativePath (buffer);
	return String (buffer);
}

String valueText (UValue* value)
{
	String text;
	if (value)
		value->toString (text);
	return text;
}

// A path made from a typed text; an empty text gives an empty path.
FNPath* pathFromText (const String& text, bool folder)
{
	// The caller owns the new object's reference; both commitText methods release it at their end.
	return new FNPath (text.isEmpty () ? nullptr : text.text16 (), pathTypeFor (folder));
}

// Whether a file (not a folder) or a folder of that name exists.
bool pathExists (FNPath* candidate, bool folder)
{
	// Without a file system object nothing counts as existing, so a view or controller that
	// requires existence refuses each path.
	if (!candidate || !nativeFileSystem)
		return false;
	// The queries run on a copy, so the candidate itself stays as it was.
	FNPath probe (*candidate);
	if (folder)
		return nativeFileSystem->folderExists (&probe);
	// The second test turns down a folder that bears the name when a file is wanted.
	return nativeFileSystem->exists (&probe) && !nativeFileSystem->folderExists (&probe);
}

void moveBy (Rect& r, int32 dx, int32 dy)
{
	r.moveTo (Point (r.left + dx, r.top + dy));
}

// The controller as the owner of its values.
FUnknown* asOwner (CmObject* controller)
{
	return controller;
}

} // namespace pathselector_detail

using namespace pathselector_detail;

//------------------------------------------------------------------------------
// UPathSelectorView
//------------------------------------------------------------------------------

UPathSelectorView::UPathSelectorView (const URect& frameRect, int32 styleBits, FNPath* pathToShow,
                                      const char16* label, const char16* buttonTitle, UValue* valueToUse)
: UView (frameRect, nullptr), style (styleBits), path (nullptr), value (nullptr), browseButton (nullptr)
{
	fileTypes.ownership = 2;
	// A value passed in wins over pathToShow: the path is built from the value's text and
	// pathToShow is ignored. Either way the view ends up with one reference to the value and one
	// to the path, which the destructor releases.
	if (valueToUse)
	{
		valueToUse->addRef ();
		value = valueToUse;
		path = pathFromText (valueText (value), isFolderKind ());
	}
	else
	{
		value = new UStringValue;
		if (pathToShow)
		{
			pathToShow->addRef ();
			path = pathToShow;
		}
		else
			path = new FNPath (pathTypeFor (isFolderKind ()));
	}
	// Runs before the view becomes a dependent, so this first text does not return through
	// objectChanged into commitText.
	showPath ();
	value->addDependent (this);

	// A scheme in force while views are built comes before the main one.
	UScheme* scheme = UScheme::currentOrDefault (getScheme ());
	const int32 margin = scheme ? scheme->getMetric (UScheme::getMetricIndex ("margin")) : 0;
	const int32 buttonHeight = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonheight")) : 0;
	const int32 fieldHeight = scheme ? scheme->getMetric (UScheme::getMetricIndex ("datafieldheight")) : 0;
	const int32 buttonWidth = scheme ? scheme->getMetric (UScheme::getMetricIndex ("buttonwidth")) : 0;
	// The layout is never narrower than two standard buttons, even if the given frame is.
	const int32 width = std::max (getWidth (), 2 * buttonWidth);

	int32 fieldX = 0;
	int32 fieldY = 0;
	int32 fieldRight = width;
	ULabel* labelView = nullptr;
	if (label && *label)
	{
		labelView = new ULabel (URect (0, 0, 10, fieldHeight), nullptr, ULabel::kLeft,
		                        ULabel::kAutoWidth | ULabel::kAutoHeight);
		labelView->setName16 (label);
		URect labelFrame (labelView->getFrame ());
		// Centres the label on the field's height: a field 20 high and a label 14 high give an
		// offset of 3.
		moveBy (labelFrame.rect, 0, (fieldHeight - labelFrame.rect.getHeight ()) / 2);
		labelView->setFrame (labelFrame, false);
		addView (labelView);
		labelView->setAttachment (kAttachLeft);
		const Rect& placed = labelView->getFrame ().rect;
		// A label above pushes the field down by its bottom edge plus half a margin; otherwise the
		// field starts one margin to the right of it.
		if (style & kLabelAbove)
		{
			fieldX = 0;
			fieldY = placed.bottom + margin / 2;
		}
		else
		{
			fieldX = placed.right + margin;
			fieldY = 0;
		}
	}

	if (buttonTitle && scheme)
	{
		browseButton =
		    scheme->createStandardControl (UScheme::kPushButton, URect (0, 0, 0, buttonHeight), 0, nullptr, buttonTitle);
		if (browseButton)
		{
			// The button finds its own width first, then its right edge is moved to the layout's.
			// With a width of 300 and a button 80 wide it lands at 220, and with a margin of 10
			// the field must end at 210.
			browseButton->sizeToFit ();
			URect buttonFrame (browseButton->getFrame ());
			moveBy (buttonFrame.rect, width - buttonFrame.rect.right, fieldY - buttonFrame.rect.top);
			browseButton->setFrame (buttonFrame, false);
			fieldRight = buttonFrame.rect.left - margin;
			// Makes this view the owner of the button's value; objectChanged recognises a click by
			// this tag.
			browseButton->setValueOwner (this, kBrowseTag);
			addView (browseButton);
			browseButton->setAttachment (kAttachRight);
			browseButton->setValueEnabled (value->isEnabled ());
		}
	}

	URect fieldFrame (fieldX, fieldY, fieldRight, fieldY + fieldHeight);
	// A button taller than the field would make the row look uneven, so the field moves down by
	// half the difference: 2 for heights of 24 and 20.
	if (browseButton && fieldHeight < buttonHeight)
		moveBy (fieldFrame.rect, 0, (buttonHeight - fieldHeight) / 2);
	auto* field = new UTextEdit (fieldFrame, (style & kHideInactiveField) ? kHideInactiveFieldStyle : kFieldStyle,
	                             value, nullptr, 0);
	field->setAlignment (UTextDisplay::kLeft);
	field->setAttachment (kAttachLeft | kAttachRight);
	// The field is built last because its right edge depends on the button, but it is inserted
	// right after the label, or first without one, so it comes before the button among the
	// subviews.
	insertView (labelView ? indexOf (labelView) + 1 : 0, field);
}

// The path and value objects are shared, not duplicated, so text committed in one view changes the
// path of the other too, until setPath gives one of them a different object. The reference to the
// original keeps alive the owner that the button's value reports to.
UPathSelectorView::UPathSelectorView (const UPathSelectorView& other)
: UView (other)
, style (other.style)
, path (other.path)
, value (other.value)
, browseButton (other.browseButton)
, fileTypes (other.fileTypes)
, copiedFrom (const_cast<UPathSelectorView*> (&other))
{
	// The shared browse button's value reports to the original.
	copiedFrom->addRef ();
	if (path)
		path->addRef ();
	if (value)
	{
		value->addRef ();
		value->addDependent (this);
	}
}

UPathSelectorView::~UPathSelectorView ()
{
	if (value)
	{
		// The view stops listening before it gives up its reference, so the value, which may live
		// on elsewhere, keeps no pointer to it.
		value->removeDependent (this);
		value->release ();
	}
	if (path)
		path->release ();
	if (copiedFrom)
		copiedFrom->release ();
}

CmObject* UPathSelectorView::clone ()
{
	return new (std::nothrow) UPathSelectorView (*this);
}

void UPathSelectorView::sizeToSubviews (int32 marginX, int32 marginY)
{
	UView::sizeToSubviews (marginX, marginY);
}

void UPathSelectorView::setPath (FNPath* newPath)
{
	if (!newPath)
		return;
	// Retained before the old path is released, so passing the current path does not destroy it.
	// Null is ignored and the old path stays.
	newPath->addRef ();
	if (path)
		path->release ();
	path = newPath;
	showPath ();
}

bool UPathSelectorView::hasPath () const
{
	String text;
	return path && path->getFullPath (text) && !text.isEmpty ();
}

void UPathSelectorView::addFileType (FFileType* type)
{
	if (type)
		fileTypes.add (type);
}

void UPathSelectorView::showPath ()
{
	value->setText (nativeText (path).text16 ());
	notifyChange (1);
}

bool UPathSelectorView::checkExists (FNPath* candidate) const
{
	// Without kMustExist any text is accepted, including an empty one.
	if (!(style & kMustExist))
		return true;
	return pathExists (candidate, isFolderKind ());
}

void UPathSelectorView::commitText ()
{
	FNPath* typed = pathFromText (valueText (value), isFolderKind ());
	if (checkExists (typed))
	{
		// Assigns into the existing object instead of replacing it, so whoever else holds that
		// path sees the new contents.
		if (path)
			*path = *typed;
		else
		{
			// This reference is for the member; the local one is released below.
			typed->addRef ();
			path = typed;
		}
	}
	else
		value->setText (nativeText (path).text16 ());
	typed->release ();
}

bool UPathSelectorView::setEnabled (bool enabled)
{
	value->setEnabled (enabled);
	if (browseButton)
		browseButton->setValueEnabled (enabled);
	return true;
}

bool UPathSelectorView::isEnabled () const
{
	return value->isEnabled ();
}

void UPathSelectorView::objectChanged (CmObject* object, int32 message)
{
	if (object == static_cast<CmObject*> (value))
	{
		// Other messages from the field's value are ignored; only message 1 commits the text and
		// is passed on to this view's dependents.
		if (message != 1)
			return;
		if (browseButton)
			browseButton->setValueEnabled (value->isEnabled ());
		commitText ();
		notifyChange (1);
		return;
	}
	if (!object || !object->isKindOf (UValue::classID ()))
		return;
	auto* changed = static_cast<UValue*> (object);
	// Only a positive integer opens the selector, so the value going back to 0 does not open it
	// again.
	if (changed->getTag () == kBrowseTag && changed->getIntValue () > 0)
		browse ();
}

void UPathSelectorView::browse ()
{
	int32 mode = UFileSelector::kChooseFolder;
	// A file that must exist is picked in an open dialog, one that need not exist in a save
	// dialog.
	if (style & kFileKind)
		mode = (style & kMustExist) ? UFileSelector::kOpenFile : UFileSelector::kSaveFile;
	// Takes in text that was typed but not yet committed, so the selector starts from it. If the
	// dialog is cancelled, that committed text remains.
	commitText ();
	UFileSelector selector (mode, u"", &fileTypes, 0, path);
	if (style & kSelectorOption)
		selector.setFlags (selector.getFlags () | kSelectorOption);
	selector.setOwnerWindow (getWindow ());
	if (selector.run () <= 0)
		return;
	// A browsed path is taken as chosen, without an existence test.
	if (FNPath* chosen = selector.getPath (0))
	{
		*path = *chosen;
		showPath ();
	}
}

//------------------------------------------------------------------------------
// UPathController
//------------------------------------------------------------------------------

UPathController::UPathController (FNPath* startPath) : folder (true)
{
	// The values must exist first, because showPath writes into pathString. The initial folder
	// kind gives way to the kind of the start path in setPath.
	createValues ();
	if (startPath)
		setPath (startPath);
	else
	{
		path = new FNPath (FPath::kFolder);
		showPath ();
	}
}

UPathController::UPathController (bool isFolder) : folder (isFolder)
{
	createValues ();
	path = new FNPath (pathTypeFor (folder));
	showPath ();
}

UPathController::UPathController (const UPathController& other)
: UValueContainer (other), path (other.path), folder (other.folder), mustExist (other.mustExist)
{
	if (path)
		path->addRef ();
	// The cloned values still name the original as their owner.
	for (int32 tag : {int32 (kPathStringTag), int32 (kBrowseTag)})
		if (UValue* own = findValue (tag))
			own->setOwner (asOwner (this), tag, false);
	// The base copy cloned the values, so the shortcut has to point to this controller's own
	// string value and not to the original's.
	pathString = static_cast<UStringValue*> (findValue (kPathStringTag));
}

UPathController::~UPathController ()
{
	if (path)
		path->release ();
}

CmObject* UPathController::clone ()
{
	return new (std::nothrow) UPathController (*this);
}

void UPathController::createValues ()
{
	pathString = static_cast<UStringValue*> (addStringValue (asOwner (this), kPathStringTag, "pathString"));
	addPlainValue (asOwner (this), kBrowseTag, "browse");
}

void UPathController::setPath (FNPath* newPath)
{
	// The same object may be passed again after its contents changed; then only the text is
	// refreshed. For a different path the folder flag follows its kind, which decides how text
	// typed later is read.
	if (newPath != path)
	{
		if (path)
			path->release ();
		path = newPath;
		if (!path)
			return;
		path->addRef ();
		folder = path->isFolder ();
	}
	showPath ();
}

void UPathController::showPath ()
{
	if (!pathString)
		return;
	String text (nativeText (path));
	// An unchanged text is not written again. This ends the circle in which a refused text makes
	// showPath set the old one, whose change leads back to commitText.
	if (text.compare (pathString->getString (), kCaseSensitive) != 0)
		pathString->setText (text.text16 ());
}

bool UPathController::checkExists (FNPath* candidate) const
{
	// Only the lowest bit counts: 1 and 3 demand existence, 0 and 2 do not.
	if (!(mustExist & 1))
		return true;
	return pathExists (candidate, folder);
}

void UPathController::commitText ()
{
	if (!pathString)
		return;
	// The text is read as a file or folder according to the current flag. A refused text is
	// replaced by the old path's; an accepted one goes into the existing path object, whose
	// dependents are then told.
	FNPath* typed = pathFromText (pathString->getString (), folder);
	if (!checkExists (typed))
		showPath ();
	else if (path)
	{
		*path = *typed;
		path->notifyChange (1);
	}
	else
	{
		typed->addRef ();
		path = typed;
		path->notifyChange (1);
	}
	typed->release ();
}

void UPathController::objectChanged (CmObject* object, int32 message)
{
	if (!object || !object->isKindOf (UValue::classID ()))
	{
		UValueContainer::objectChanged (object, message);
		return;
	}
	auto* changed = static_cast<UValue*> (object);
	switch (changed->getTag ())
	{
	case kPathStringTag:
		commitText ();
		// The path's dependents are told here even when commitText kept the old path.
		if (path)
			path->notifyChange (1);
		break;
	case kBrowseTag:
		if (changed->getIntValue () > 0)
			browse ();
		break;
	default: break;
	}
}

void UPathController::browse ()
{
	commitText ();
	UFileSelector selector (folder ? UFileSelector::kChooseFolder : UFileSelector::kOpenFile, u"", path);
	if (gDesktop)
		selector.setOwnerWindow (gDesktop->findWindowByController (asController ()));
	if (selector.run () <= 0)
		return;
	FNPath* chosen = selector.getPath (0);
	// Unlike the view, the controller also puts a browsed path through the existence test and
	// keeps the old one if it fails.
	if (!chosen || !checkExists (chosen))
		return;
	if (path)
		*path = *chosen;
	else
	{
		chosen->addRef ();
		path = chosen;
	}
	showPath ();
	path->notifyChange (1);
}

//------------------------------------------------------------------------------
// UPathListController
//------------------------------------------------------------------------------

namespace pathselector_detail {

// The owner receives the changes of these values in objectChanged and tells them apart by tag. The
// caller holds the returned reference.
UValueContainer* makePathListValues (FUnknown* owner)
{
	auto* values = new UValueContainer;
	values->addPlainValue (owner, UPathListController::kAddPathTag, "addPath");
	values->addPlainValue (owner, UPathListController::kRemovePathTag, "removePath");
	values->addStringListValue (owner, UPathListController::kPathListTag, "pathList");
	return values;
}

UStringListValue* pathListOf (UValueContainer* values)
{
	UValue* value = values->findValue (UPathListController::kPathListTag);
	// A value of another kind under this tag gives null as well, so callers test the result before
	// they use it.
	return value && value->isKindOf (UStringListValue::classID ()) ? static_cast<UStringListValue*> (value) : nullptr;
}

} // namespace pathselector_detail

UPathListController::UPathListController () : values (makePathListValues (asOwner (this))) {}

UPathListController::UPathListController (const UPathListController& other)
: FController (other), values (makePathListValues (asOwner (this)))
{
	// The copy builds values that name it as owner and shares the container of paths; setList then
	// fills the copy's own strings from that container.
	setList (other.list);
}

UPathListController::~UPathListController ()
{
	values->release ();
	if (list)
		list->release ();
}

CmObject* UPathListController::clone ()
{
	return new (std::nothrow) UPathListController (*this);
}

UValue* UPathListController::getValue (const char8* name)
{
	return values->getValue (name);
}

void UPathListController::setList (CmContainer* newList)
{
	// The early return also protects the current list, which would otherwise be released before it
	// is retained again.
	if (newList == list)
		return;
	if (list)
		list->release ();
	list = newList;
	if (list)
		list->addRef ();
	fillPathList ();
}

bool UPathListController::containsPath (FNPath* candidate) const
{
	if (!list || !candidate)
		return false;
	for (int32 i = 0; i < list->getCount (); i++)
	{
		CmObject* element = list->at (i);
		// Elements that are not paths are passed over, so a mixed container can be searched.
		if (element && element->isKindOf (FPath::classID ()) && element->isEqual (candidate))
			return true;
	}
	return false;
}

void UPathListController::fillPathList ()
{
	UStringListValue* entries = pathListOf (values);
	if (!entries)
		return;
	// Notification is off during the refill, so dependents get a single change at the end and not
	// one for each string. A null list leaves the strings empty.
	entries->enableNotification (false);
	entries->removeAllStrings ();
	for (int32 i = 0; list && i < list->getCount (); i++)
	{
		CmObject* element = list->at (i);
		if (element && element->isKindOf (FPath::classID ()))
		{
			String text;
			if (FNPath* native = FNPath::cast (element))
				text = nativeText (native);
			else
				static_cast<FPath*> (element)->getFullPath (text);
			entries->addString (text.text16 ());
		}
	}
	entries->enableNotification (true);
	entries->notifyChange (1);
}

void UPathListController::objectChanged (CmObject* object, int32 message)
{
	if (!object || !object->isKindOf (UValue::classID ()))
	{
		FController::objectChanged (object, message);
		return;
	}
	auto* changed = static_cast<UValue*> (object);
	// The two commands act only on a positive integer. A change of the string list value itself
	// matches neither tag below and does nothing.
	if (changed->getIntValue () <= 0)
		return;
	if (changed->getTag () == kAddPathTag)
		addPath ();
	else if (changed->getTag () == kRemovePathTag)
		removePath ();
}

void UPathListController::addPath ()
{
	FNPath* chosen = selectDefaultFolder (u"", nullptr);
	if (!chosen)
		return;
	// A folder already in the list is not added twice. Without a list containsPath answers false,
	// so only the string is added.
	if (!containsPath (chosen))
	{
		if (list)
		{
			// An owning list takes over a reference of its own.
			if (list->ownership == 1)
				chosen->addRef ();
			list->add (chosen);
		}
		if (UStringListValue* entries = pathListOf (values))
			entries->addString (nativeText (chosen).text16 ());
	}
	// Gives up the reference that came with the chosen folder; what the list needs was taken
	// above.
	chosen->release ();
}

void UPathListController::removePath ()
{
	UStringListValue* entries = pathListOf (values);
	if (!entries)
		return;
	// Entries exist only for the paths, yet the same index is removed from
	// the list.
	int32 index = entries->getIntValue ();
	entries->removeStringAt (index);
	// The string goes even when no list is set; the bounds test keeps removeAt to elements that
	// exist.
	if (list && index >= 0 && index < list->getCount ())
		list->removeAt (index);
}
