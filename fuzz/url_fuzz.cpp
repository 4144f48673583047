// Reads arbitrary bytes (UTF-8) as a URL: parsed, copied, compared, written
// into its attribute tree and back, walked up and down, converted to a native
// path when it is a "file" URL, and read as a login redirect address.

#include "base/fattributes.h"
#include "base/fonetime.h"
#include "base/fstring.h"
#include "collect/cmdictionary.h"
#include "loginaddress.h"
#include "net/furl.h"
#include "net/urlpathconverter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	static bool started = OneTimeProcedure::runStartup (50);
	(void) started;

	std::string bytes (reinterpret_cast<const char*> (data), size);
	String text (bytes.c_str ());

	FUrl url (text.text16 ());
	String full;
	url.getFullPath (full);
	char16 buffer[1024];
	url.getUrl (buffer);

	FUrl copy (url);
	(void) (copy == url);
	FUrl* cloned = url.clone ();
	if (cloned)
		cloned->release ();

	FAttributes* tree = new FAttributes;
	if (url.storeAttributes (tree))
	{
		FUrl restored;
		restored.restoreAttributes (tree);
	}
	tree->release ();

	copy.descend (u"a b", FPath::kFile);
	copy.setName (text.text16 ());
	while (copy.ascend ())
		;

	UrlPathConverter* converter = new UrlPathConverter;
	if (FUnknown* path = converter->convert (static_cast<FPath*> (&url), "FNPath"))
		path->release ();
	converter->release ();

	String encoded (text);
	urlEncode (encoded);
	urlDecode (encoded);
	String decoded (text);
	urlDecode (decoded);

	CmDictionary parameters;
	parameters.ownership = 1;
	LoginAddress::parseParameters (text.text16 (), parameters);
	return 0;
}
