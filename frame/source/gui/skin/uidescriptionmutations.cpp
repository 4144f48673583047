#include "gui/skin/uidescriptionmutations.h"

#include "base/fbuffer.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/xmlparser2.h"
#include "base/xmlreader.h"
#include "base/xmlwriter.h"
#include "collect/cmstring.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "storage/fattrfile.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fvfilesystem.h"

#include <cstring>

namespace descriptionmutations {

OneTimeProcedure exitProcedure (false, &saveMutations, "Mutations", 0);

FObject* theInstance = nullptr;

// "mutations.xml" in the description's folder, as its own file system sees it
// (the native one takes native paths only).
FPath* makeReadPath (UIDescription* description, FFileSystem* fileSystem)
{
	FPath* path = const_cast<FPath&> (description->getBasePath ()).clone ();
	path->setName (u"mutations.xml");
	if (fileSystem->isKindOf ("FNFileSystem") && !path->isKindOf ("FNPath"))
	{
		String text;
		path->getFullPath (text);
		path->release ();
		path = new FNPath (text.text16 (), FPath::kFile);
	}
	return path;
}

// The same file as the native file system sees it; null when the description's
// files are not native files or the folder is not known. A relative path
// would name a file in the process's current folder, which is not the one read.
FNPath* makeWritePath (FFileSystem* fileSystem, FPath* readPath)
{
	FPath* native = nullptr;
	if (fileSystem->isKindOf ("FVFileSystem"))
		native = static_cast<FVFileSystem*> (fileSystem)->toTargetPath (readPath);
	else if (fileSystem->isKindOf ("FNFileSystem") && readPath->isAbsolute ())
		native = readPath->clone ();
	FNPath* result = nullptr;
	if (native && native->isKindOf ("FNPath") && native->isAbsolute ())
		result = static_cast<FNPath*> (native);
	else if (native)
		native->release ();
	return result;
}

} // namespace descriptionmutations

UIDescriptionMutations* UIDescriptionMutations::instance (bool create)
{
	using descriptionmutations::theInstance;
	if (!theInstance && create && !FObject::isShuttingDown ())
	{
		theInstance = new UIDescriptionMutations;
		FObject::addSingleton (&theInstance);
	}
	return static_cast<UIDescriptionMutations*> (theInstance);
}

UIDescriptionMutations::UIDescriptionMutations ()
: rootName ("skin"), listName ("mutations"), entryName ("string"), attributeName ("title"), texts (0, 10)
{
	texts.ownership = 1;
	UIWizard* wizard = UIWizard::instance;
	UIDescription* description = wizard ? wizard->getDescription () : nullptr;
	FFileSystem* fileSystem = description ? description->getFileSystem () : nullptr;
	if (!fileSystem)
		return;

	FPath* readPath = descriptionmutations::makeReadPath (description, fileSystem);
	if (filePath)
		filePath->release ();
	filePath = descriptionmutations::makeWritePath (fileSystem, readPath);

	// A native description of no known folder reads nothing: a relative path
	// would name a file in the process's current folder.
	FStream* stream = nullptr;
	if (!fileSystem->isKindOf ("FNFileSystem") || readPath->isAbsolute ())
		stream = fileSystem->openStream (readPath, kOpenRead, nullptr);
	if (stream)
	{
		MutationsXmlHandler* handler = new MutationsXmlHandler (this);
		FXmlParser2* parser = new FXmlParser2 (handler, nullptr);
		parser->parse (stream);
		parser->release ();
		handler->release ();
		fileSystem->closeStream (stream);
	}
	readPath->release ();
	countAtLoad = texts.getCount ();
}

UIDescriptionMutations::~UIDescriptionMutations ()
{
	if (filePath)
		filePath->release ();
}

void UIDescriptionMutations::addText (const char8* text)
{
	// The file's attribute values are UTF-8; kept wide so that saving, which
	// writes UTF-8, gives back the same bytes.
	String wide;
	wide.assignUTF8 (text ? text : "");
	CmString* string = new CmString (wide.text16 ());
	if (!texts.add (string))
		string->release ();
}

bool UIDescriptionMutations::save ()
{
	// A change that keeps the count is not saved.
	if (texts.getCount () == countAtLoad || !filePath || !nativeFileSystem)
		return true;
	FNPath temporary;
	FStream* stream = createFileBeside (*filePath, temporary);
	if (!stream)
		return false;
	// Titles are any text: "&", "<" and quotes must not break the file. They
	// are escaped here, into UTF-8: the writer's own full escaping takes its
	// bytes for Latin-1 ("Café" in UTF-8 would come back as "CafÃ©").
	FXmlWriter* writer = new FXmlWriter (stream, 0);
	writer->startElement (rootName.text8 (), nullptr, false);
	writer->startElement (listName.text8 (), nullptr, false);
	for (int32 i = 0; i < texts.getCount (); i++)
	{
		CmString* text = static_cast<CmString*> (texts.at (i));
		String wide (*text);
		if (!wide.isWideString ())
			wide.makeWide ();
		Buffer escaped;
		if (!escapeXmlTextWide (escaped, wide.text16 ()))
		{
			// Not convertible to UTF-8: the system's code page instead.
			wide.makeNarrow (0);
			escaped.setUsedSize (0);
			escapeXmlText (escaped, wide.text8 (), true);
		}
		escaped.put (char8 (0));
		const char8* names[1] = {attributeName.text8 ()};
		const char8* values[1] = {reinterpret_cast<const char8*> (escaped.byteAt (0))};
		writer->startElement (entryName.text8 (), 1, names, values, true);
	}
	writer->endElement (listName.text8 ());
	writer->endElement (rootName.text8 ());
	writer->release ();
	return replaceWithWrittenFile (stream, temporary, *filePath, true);
}

MutationsXmlHandler::MutationsXmlHandler (UIDescriptionMutations* mutations) : mutations (mutations) {}

void MutationsXmlHandler::startElement (IXmlParser2*, const char8* name, const char8** attributes)
{
	if (!name || std::strcmp (name, mutations->entryName.text8 ()) != 0 || !attributes)
		return;
	for (const char8** a = attributes; a[0] && a[1]; a += 2)
		if (std::strcmp (a[0], mutations->attributeName.text8 ()) == 0)
		{
			mutations->addText (a[1]);
			return;
		}
}

bool saveMutations ()
{
	if (UIDescriptionMutations* mutations = UIDescriptionMutations::instance (true))
		mutations->save ();
	return true;
}
