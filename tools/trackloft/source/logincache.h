#pragma once
// The upload cache "Zelmorith Trackloft Cache": the request file that waits
// for a browser login ("latest request file"), what that file was when it
// was read ("latest request identity", see RequestIdentity::toText) and the
// state that login was sent with ("login state"). Written when the browser
// is opened, read by the redirect, removed by whatever request file arrives
// next.

#include "base/fstring.h"

namespace LoginCache {

struct Memo
{
	String requestFile;
	String state;
	String requestIdentity;
};

// False when the file cannot be read; entries it lacks stay empty.
bool read (Memo& memo);
// Replaces the file; false when it could not be written.
bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity = u"");
void remove ();
// Whether the file is there, readable or not.
bool exists ();
// The text of the file's full path, for messages; empty when unknown.
void getPathText (String& text);

} // namespace LoginCache
