/*
 * Puts a file or folder question to the native dialog and collects the answer. The selector is
 * handed to runNativeFileSelector as a whole: its fields describe the question, and addPath and
 * the callback methods are the way back. Unless another listener is set, those callbacks become
 * "FileSelector" messages to the message receiver. Around the native call, run picks a starting
 * folder, suspends mouse tracking and finally activates a window. The remembered folder is one
 * static object shared by all selectors, reloaded for each typed question that has no folder of
 * its own.
 */
#include "gui/dialogs/ufileselector.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "gui/app/uctrler.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/nativefileselector.h"
#include "gui/utranslator.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"

#include <new>

MetaClass UFileSelector::metaClass ("UFileSelector", nullptr, nullptr, &CmObject::metaClass);

namespace fileselector_detail {

FTranslatedString replaceQuestion ("Do you want to replace ");

// Sends "FileSelector" of the type to the receiver; the object is lent for
// the call under the attribute name.
void report (CmObject* receiver, const char8* type, const char8* name, CmObject* object)
{
	if (!receiver)
		return;
	FMessage* message = new (std::nothrow) FMessage ("FileSelector");
	if (!message)
		return;
	// The message takes over the type string's reference, while the object below stays the
	// caller's. A receiver that wants to keep that object must take its own reference.
	if (CmString* text = new (std::nothrow) CmString (type))
		message->setObject ("Type", text, true);
	if (name && object)
		message->setObject (name, object, false);
	receiver->handleMessage (message);
	message->release ();
}

} // namespace fileselector_detail

namespace {

// The folder shared by all selectors that start from a remembered folder.
FNPath& rememberedFolder ()
{
	static FNPath folder (FPath::kFolder);
	return folder;
}

// Ownership 1 makes the list own its elements, 0 leaves them to the caller.
CmArray* newList (int16 ownership)
{
	auto* list = new CmArray (10);
	list->ownership = ownership;
	return list;
}

} // namespace

UFileSelector::UFileSelector (int32 mode, const char16* title, CmContainer* types, int32 fileTypeIndex,
                              FNPath* initialFolder)
: mode (mode), title (title), fileTypes (newList (0)), fileTypeIndex (fileTypeIndex), initialFolder (initialFolder),
  selectedPaths (newList (1))
{
	// Only the pointers are copied into this selector's own list, so the caller's container may
	// change later but the types themselves must outlive the selector.
	if (types)
		fileTypes->addElementsOf (*types);
}

UFileSelector::UFileSelector (int32 mode, const char16* title, FNPath* initialFolder)
: mode (mode), title (title), fileTypes (newList (1)), fileTypeIndex (0), initialFolder (initialFolder),
  selectedPaths (newList (1))
{
}

UFileSelector::UFileSelector (int32 mode, const char16* title, const FFileType& type, FNPath* initialFolder)
: mode (mode), title (title), fileTypes (newList (1)), fileTypeIndex (0), initialFolder (initialFolder),
  selectedPaths (newList (1))
{
	fileTypes->add (new FFileType (type));
}

// The folder, windows, views and receivers are shared with the original, not duplicated. A null
// listener is copied as null, so the copy listens to itself and not to the original.
UFileSelector::UFileSelector (const UFileSelector& other)
: mode (other.mode), title (other.title), fileTypes (new CmArray (*other.fileTypes)),
  fileTypeIndex (other.fileTypeIndex), initialFolder (other.initialFolder), ownerWindow (other.ownerWindow),
  flags (other.flags), selectedPaths (new CmArray (*other.selectedPaths)), accessoryView (other.accessoryView),
  listener (other.listener), messageReceiver (other.messageReceiver)
{
}

CmObject* UFileSelector::clone ()
{
	return new (std::nothrow) UFileSelector (*this);
}

const char16* UFileSelector::getReplaceQuestion ()
{
	return fileselector_detail::replaceQuestion.get ();
}

UFileSelector::~UFileSelector ()
{
	selectedPaths->release ();
	fileTypes->release ();
}

int32 UFileSelector::run ()
{
	// The extension stays empty when the caller gave an initial folder. That one test switches off
	// both loading the remembered folder and storing a new one after the run.
	String extension;
	if (!initialFolder)
		if (FFileType* type = getFileType (fileTypeIndex))
			extension = type->getExtension ();
	extension.makeNarrow ();
	if (!initialFolder && !extension.isEmpty ())
	{
		rememberedFolder ().loadFromDefault (extension.text8 ());
		initialFolder = &rememberedFolder ();
	}

	// The previous tracking state is saved so that it can be put back, rather than simply switched
	// on, after the native dialog.
	bool tracking = gController && gController->isMouseTracking ();
	if (gController)
		gController->setMouseTracking (false);
	runNativeFileSelector (this);
	if (gController)
		gController->setMouseTracking (tracking);

	// Saving and choosing a folder never change what is remembered, nor does a cancelled question,
	// which leaves no paths.
	if ((mode == kOpenFile || mode == kOpenFiles) && getPathCount () > 0 && !extension.isEmpty ())
		if (FNPath* first = getPath (0))
		{
			// Works on a copy because ascend changes the path in place, and the caller still has
			// to read the selected file. For a chosen file a.txt in folder Docs, Docs is stored
			// under the type's extension.
			FNPath folder (*first);
			folder.ascend ();
			folder.storeAsDefault (extension.text8 ());
		}

	UWindow* focus = ownerWindow;
	if (!focus && gDesktop)
		focus = gDesktop->findWindowByType (UWindow::kDocument);
	if (focus)
		focus->activate ();
	return getPathCount ();
}

FNPath* UFileSelector::getPath (int32 index) const
{
	CmObject* object = selectedPaths->at (index);
	return object && object->isKindOf (FNPath::classID ()) ? static_cast<FNPath*> (object) : nullptr;
}

int32 UFileSelector::getPathCount () const
{
	return selectedPaths->getCount ();
}

void UFileSelector::addPath (FNPath* path)
{
	// The caller has given up its reference, so a path the list refuses must be released here or
	// it would leak.
	if (path && !selectedPaths->add (path))
		path->release ();
}

FFileType* UFileSelector::getFileType (int32 index) const
{
	return FFileType::cast (fileTypes->at (index));
}

int32 UFileSelector::getFileTypeCount () const
{
	return fileTypes->getCount ();
}

bool UFileSelector::setFileTypeIndex (int32 index)
{
	// An index equal to the count is refused too: with three types, 2 is the last one accepted.
	// The old index stays on refusal.
	if (index >= getFileTypeCount ())
		return false;
	fileTypeIndex = index;
	return true;
}

void UFileSelector::setResolveShortcuts (bool state)
{
	flags = state ? (flags | kResolveShortcuts) : (flags & ~kResolveShortcuts);
}

void UFileSelector::pathSelected (FNPath* path)
{
	fileselector_detail::report (messageReceiver, "NewSelectedPath", "SelectedPath", path);
}

void UFileSelector::folderSelected (FNPath* path)
{
	fileselector_detail::report (messageReceiver, "NewSelectedFolder", "FolderPath", path);
}

void UFileSelector::fileTypeSelected (FFileType* type)
{
	if (!messageReceiver || !type)
		return;
	// The receiver gets a copy, so changes it makes do not reach the selector's own type. The
	// report is synchronous, so the copy can be released right after it. If the copy can't be
	// allocated, the message still goes out, without "FileType".
	FFileType* copy = new (std::nothrow) FFileType (*type);
	fileselector_detail::report (messageReceiver, "NewFileType", "FileType", copy);
	if (copy)
		copy->release ();
}

void UFileSelector::closed (bool ok)
{
	// Confirming with no usable first path still reports "OkClicked", only without "SelectedPath",
	// so receivers must allow for its absence.
	if (ok)
		fileselector_detail::report (messageReceiver, "OkClicked", "SelectedPath", getPath (0));
	else
		fileselector_detail::report (messageReceiver, "kCancelClicked", nullptr, nullptr);
}
