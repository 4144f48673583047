#include "gui/dialogs/ufileselector.h"

#include "base/fclassregistry.h"
#include "collect/cmarray.h"
#include "gui/app/uctrler.h"
#include "gui/os/win/nativefileselector.h"
#include "storage/ffiletype.h"
#include "storage/fnpath.h"

MetaClass UFileSelector::metaClass ("UFileSelector", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The folder shared by all selectors that start from a remembered folder.
FNPath& rememberedFolder ()
{
	static FNPath folder (FPath::kFolder);
	return folder;
}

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

UFileSelector::~UFileSelector ()
{
	selectedPaths->release ();
	fileTypes->release ();
}

int32 UFileSelector::run ()
{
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

	bool tracking = gController && gController->isMouseTracking ();
	if (gController)
		gController->setMouseTracking (false);
	runNativeFileSelector (this);
	if (gController)
		gController->setMouseTracking (tracking);

	if ((mode == kOpenFile || mode == kOpenFiles) && getPathCount () > 0 && !extension.isEmpty ())
		if (FNPath* first = getPath (0))
		{
			FNPath folder (*first);
			folder.ascend ();
			folder.storeAsDefault (extension.text8 ());
		}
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
	if (index >= getFileTypeCount ())
		return false;
	fileTypeIndex = index;
	return true;
}

void UFileSelector::setResolveShortcuts (bool state)
{
	flags = state ? (flags | kResolveShortcuts) : (flags & ~kResolveShortcuts);
}

// Least version: the selector's messages "NewSelectedPath", "NewSelectedFolder", "NewFileType" and "OkClicked".
void UFileSelector::selectedPathChanged (FNPath* /*path*/) {}
void UFileSelector::selectedFolderChanged (FNPath* /*path*/) {}
void UFileSelector::fileTypeChanged (FFileType* /*type*/) {}
void UFileSelector::dialogClosed (bool /*ok*/) {}
