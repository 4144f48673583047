#pragma once
// The addresses of the browser login: the connect page sent to the browser,
// the token check's address, the random state that ties a redirect to the
// login that asked for it, and the parameters of a redirect address.

#include "base/ftypes.h"

class CmDictionary;
class ConstString;
class String;

namespace LoginAddress {

// The longest token taken from a redirect or sent to the token check, in
// units of its decoded form. The service's tokens are a few dozen; a longer
// one is no answer of it and would only make an address no server takes.
constexpr int32 kMaxTokenLength = 4096;

// "https://" site host "/connect?response_type=code_and_token&client_id="
// clientId "&redirect_uri=zlmr://" key "/successfullLogin&state=" state.
// The three values are percent-encoded as appendEncoded does (the client
// ids, keys and states in use come out as they are).
void buildConnectAddress (const char16* clientId, const char16* key, const char16* state, String& out);

// "https://" API host "/me?oauth_token=" and the decoded token,
// percent-encoded. The address holds the token (out is made a secret): it
// goes to libcurl alone, never to a text the user or a log sees.
void buildTokenCheckAddress (const ConstString& decodedToken, String& out);

// Whether the text is a bearer token as OAuth writes one: one or more of
// the letters, digits and "-" "." "_" "~" "+" "/", then "=" only, at most
// kMaxTokenLength units. Anything else (a blank, "&", "#", a non-ASCII
// character) is no token of the service and is never stored or sent.
bool isUsableToken (const ConstString& token);

// Appends the text to out with every unit but the letters, digits, "-" "."
// "_" "~" and "/" percent-encoded (a wide unit as its UTF-8 bytes): a value
// so written stays one value of a query.
void appendEncoded (const ConstString& text, String& out);

// A fresh random state of 32 lower-case hexadecimal digits; false when the
// system has no random source.
[[nodiscard]] bool makeLoginState (String& out);

// The parameters of a redirect address into the dictionary (CmString keys
// and values, which it takes over; give it ownership 1). The text after the
// first "?" is split at "&", every piece at "#" (so query and fragment give
// one list; parts trimmed, empty ones dropped), every part at its first "=",
// and only then are key and value URL-decoded, so an encoded "&", "#" or "="
// stays inside its value. False for a missing or empty address, at a part
// without "=" (the pairs before it stay) and when a key comes twice; an
// address without "?" gives true and no pairs.
bool parseParameters (const char16* address, CmDictionary& target);

// The text of a CmString value stored under the key; null when there is
// none or the value is no CmString.
const char16* getParameter (CmDictionary& parameters, const char8* key);

// Wipes the secrets among the parameters (the token and the code) before
// the dictionary goes.
void wipeParameters (CmDictionary& parameters);

} // namespace LoginAddress
