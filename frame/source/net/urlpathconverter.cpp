/*
 * Converts native paths to "file" URLs and back, and adds one converter object to the converter
 * registry. canConvert weighs both the source and the wanted class name, while convert goes by the
 * source alone, so a caller that needs a certain class asks canConvert first.
 */
#include "net/urlpathconverter.h"

#include "base/fclassregistry.h"
#include "net/furl.h"
#include "storage/fnpath.h"

#include <cstring>
#include <new>

namespace {

bool isOneOf (const char8* className, const char8* a, const char8* b, const char8* c)
{
	return className && (std::strcmp (className, a) == 0 || std::strcmp (className, b) == 0 ||
	                     std::strcmp (className, c) == 0);
}

bool isFileUrl (FUrl* url)
{
	return url && url->getProtocol () == ConstString (u"file");
}

} // namespace

//------------------------------------------------------------------------------
// ObjectConverter

MetaClass ObjectConverter::metaClass ("ObjectConverter", nullptr, nullptr, &CmObject::metaClass);

tresult ObjectConverter::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IConverter::iid == queried)
	{
		addRef ();
		*obj = static_cast<IConverter*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (queried, obj);
}

// Both base classes declare reference counting; this override and release send either route to the
// one count in CmObject.
uint32 ObjectConverter::addRef ()
{
	return CmObject::addRef ();
}

uint32 ObjectConverter::release ()
{
	return CmObject::release ();
}

//------------------------------------------------------------------------------
// UrlPathConverter

MetaClass UrlPathConverter::metaClass ("UrlPathConverter", &createFObject<UrlPathConverter>, nullptr,
                                       &ObjectConverter::metaClass);

CmObject* UrlPathConverter::clone ()
{
	return new (std::nothrow) UrlPathConverter;
}

tresult UrlPathConverter::canConvert (FUnknown* source, const char8* className)
{
	// A native path asked as "FNPath" fails here, passes the next name test and is then refused
	// because it is no URL.
	if (isOneOf (className, "FUrl", "FPath", "CmObject") && FNPath::cast (source))
		return kResultOk;
	if (!isOneOf (className, "FNPath", "FPath", "CmObject"))
		return kResultFalse;
	return isFileUrl (FUrl::cast (source)) ? kResultOk : kResultFalse;
}

FUnknown* UrlPathConverter::convert (FUnknown* source, const char8* /*className*/)
{
	if (FNPath* path = FNPath::cast (source))
	{
		String file;
		path->getFullPath (file);
		file.makeWide ();
		file.replaceChars (u"\\", u'/');
		auto* url = new (std::nothrow) FUrl (u"file", u"", file.text16 ());
		if (url)
			url->updatePath ();
		return url ? static_cast<FPath*> (url) : nullptr;
	}
	FUrl* url = FUrl::cast (source);
	if (!isFileUrl (url))
		return nullptr;
	String text (url->getFile ());
	text.makeWide ();
	// Decoded before the slashes are turned: "C:/My%20Kit/a.wav" becomes "C:/My Kit/a.wav", then
	// "C:\My Kit\a.wav".
	urlDecode (text);
	text.replaceChars (u"/", u'\\');
	auto* path = new (std::nothrow) FNPath (text.text16 (), FPath::kFile);
	return path ? static_cast<FPath*> (path) : nullptr;
}

void installUrlPathConverter ()
{
	static bool installed = false;
	if (installed)
		return;
	// Set before the allocation, so a failed attempt is not repeated.
	installed = true;
	auto* converter = new (std::nothrow) UrlPathConverter;
	if (!converter)
		return;
	Converter::instance ().addConverter (converter);
	// Gives up the reference from new; the registry's own keeps the converter alive.
	converter->release ();
}
