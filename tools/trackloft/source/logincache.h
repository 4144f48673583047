#pragma once
// The upload cache "Zelmorith Trackloft Cache": the request files that wait
// for a browser login, each with what it was when it was read (see
// RequestIdentity::toText), and the states of the connect pages opened for
// them, oldest first. The newest of each is also kept under the keys
// "latest request file", "latest request identity" and "login state".
// Written when the browser is opened, read by the redirect; a request leaves
// it when it is read again, a state when its answer is taken, and the file
// goes once both are empty.

#include "base/fstring.h"

#include <vector>

namespace LoginCache {

// At most this many requests wait and this many connect pages are
// answered: the oldest make room.
constexpr int32 kMaxRequests = 32;
constexpr int32 kMaxStates = 8;

struct Waiting
{
	String requestFile;
	String requestIdentity;
};

struct Memo
{
	std::vector<Waiting> requests;
	std::vector<String> states;
	// The newest of each; empty when there is none.
	String requestFile;
	String state;
	String requestIdentity;
};

// False when the file cannot be read; entries it lacks stay empty.
bool read (Memo& memo);
// Replaces the file with one request and one state; false when it could
// not be written.
bool write (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity = u"");
// Adds the request (one of the same file is replaced) and the state (none
// when empty) to what waits; false when it could not be written.
bool add (const ConstString& requestFile, const ConstString& state, const ConstString& requestIdentity);
// The state is one of a connect page that waits: it is taken out (each
// answer is taken once) and memo gets what waits. False, and nothing
// changed, when it is not one of them.
bool takeState (const ConstString& state, Memo& memo);
// The request of the same file (by its identity text, else by its path)
// waits no more.
void removeRequest (const ConstString& requestFile, const ConstString& requestIdentity);
void remove ();
// Whether the file is there, readable or not.
bool exists ();
// The text of the file's full path, for messages; empty when unknown.
void getPathText (String& text);

} // namespace LoginCache
