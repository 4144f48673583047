#include "logincache.h"

#include "base/fattributes.h"
#include "storage/fattrfile.h"
#include "storage/fnpath.h"

namespace LoginCache {
namespace {

constexpr const char16* kFileName = u"Zelmorith Trackloft Cache";
constexpr const char8* kRootName = "ZelmorithTrackloftCache";
constexpr const char8* kRequestFileKey = "latest request file";
constexpr const char8* kStateKey = "login state";
constexpr const char8* kRequestIdentityKey = "latest request identity";

} // namespace

bool read (Memo& memo)
{
	FAttributes attributes;
	if (!loadAttributesFromXmlFile (kFileName, kRootName, &attributes))
		return false;
	attributes.getString (kRequestFileKey, memo.requestFile);
	attributes.getString (kStateKey, memo.state);
	attributes.getString (kRequestIdentityKey, memo.requestIdentity);
	return true;
}

bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity)
{
	FAttributes attributes;
	return attributes.setString16 (kRequestFileKey, requestFile.text16 ()) &&
	       attributes.setString16 (kStateKey, state.text16 ()) &&
	       (requestIdentity.isEmpty () || attributes.setString16 (kRequestIdentityKey, requestIdentity.text16 ())) &&
	       saveAttributesToXmlFile (kFileName, kRootName, &attributes, false);
}

void remove ()
{
	deleteAttributeFile (kFileName);
}

bool exists ()
{
	return attributeFileExists (kFileName);
}

void getPathText (String& text)
{
	text.assign (u"");
	FNPath path;
	if (getAttributeFilePath (kFileName, path))
		path.getFullPath (text);
}

} // namespace LoginCache
