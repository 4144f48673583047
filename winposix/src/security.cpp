// Security descriptors from their text form (SDDL), reduced to the POSIX
// permissions they give a file's owner and everybody else.

#include "filecontrols.h"
#include "handles.h"

#include "windows.h"
#include "sddl.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace winposix {

namespace {

// What the stand-in keeps of a descriptor. The tag tells its own blocks from
// anything else handed in as a descriptor.
struct Descriptor
{
	// Blocks made here carry this mark, and modeFromSecurity gives its fallback for a descriptor
	// whose first eight bytes differ.
	char tag[8];
	// FALSE when the text had no "D:" part or asked for NO_ACCESS_CONTROL; the bits below then
	// count for nothing and the caller's default mode applies.
	BOOL hasAccessList;
	DWORD ownerBits;   // POSIX r, w, x as 4, 2, 1
	DWORD othersBits;
};

// Eight characters without a closing null, so it is copied and compared with memcpy and memcmp
// over sizeof kTag, never as a C string.
const char kTag[8] = {'w', 'p', 's', 'e', 'c', 'd', 's', 'c'};

// A SID in its binary form: revision 1, the count of sub-authorities, the
// 48-bit authority (big-endian) and the sub-authorities.
struct SidForm
{
	// The fields lie without padding: 1 + 1 + 6 bytes of head, then the sub-authorities from byte
	// 8. GetTokenInformation and ConvertSidToStringSidW copy raw bytes by this layout, so the
	// order and sizes must stay.
	BYTE revision;
	BYTE count;
	BYTE authority[6];
	DWORD subAuthority[15];
};

// Only the used part of a SidForm: 8 + 5 * 4 = 28 bytes, not the full structure with room for 15
// sub-authorities.
constexpr DWORD kUserSidSize = 8 + 5 * sizeof (DWORD);

// The process's user: S-1-5-21-0-0-0-<uid>.
void userSid (SidForm& sid)
{
	sid = SidForm {1, 5, {0, 0, 0, 0, 0, 5}, {21, 0, 0, 0, static_cast<DWORD> (getuid ())}};
}

// Builds the "S-1-..." text of a SID. It answers false, with text untouched, for another revision
// or for a count that would read past the 15 slots of subAuthority.
bool sidText (const SidForm& sid, std::u16string& text)
{
	if (sid.revision != 1 || sid.count > 15)
		return false;
	uint64_t authority = 0;
	// The first byte is the highest: {0, 0, 0, 0, 0, 5} gives 5, the authority in "S-1-5-...".
	for (BYTE part : sid.authority)
		authority = (authority << 8) | part;
	std::string narrow = "S-1-" + std::to_string (authority);
	for (BYTE i = 0; i < sid.count; i++)
		narrow += "-" + std::to_string (sid.subAuthority[i]);
	text.assign (narrow.begin (), narrow.end ());
	return true;
}

std::u16string userSidText ()
{
	SidForm sid;
	userSid (sid);
	std::u16string text;
	// The result needs no check, since userSid fills in revision 1 and a count of 5.
	sidText (sid, text);
	return text;
}

// Carries no data: the user is read from getuid when GetTokenInformation asks, not when the token
// is opened.
struct ProcessToken : KernelObject
{
};

enum class Trustee
{
	owner,
	others,
	none  // SYSTEM, administrators, numeric SIDs: root or users not modelled
};

bool readTrustee (const std::u16string& sid, Trustee& trustee)
{
	// The user's own SID must be tested before the general "S-1-" case below, which would
	// otherwise class it as none and drop the owner's rights.
	if (sid == u"OW" || sid == u"CO" || sid == userSidText ())
		trustee = Trustee::owner;
	else if (sid == u"WD" || sid == u"AU" || sid == u"BU" || sid == u"IU")
		trustee = Trustee::others;
	else if (sid == u"SY" || sid == u"BA" || (sid.size () > 4 && sid.compare (0, 4, u"S-1-") == 0))
		trustee = Trustee::none;
	else
		return false;
	return true;
}

// Turns the rights field into r, w, x bits, either from a hexadecimal mask or from two-letter
// codes. "0x1200a9" has bits 0x1 and 0x20 but not 0x2, so it gives 4 + 1 = 5; "FRFX" also gives 5.
// An empty field is valid and grants nothing.
bool readRights (const std::u16string& text, DWORD& bits)
{
	bits = 0;
	if (text.size () > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X'))
	{
		std::string digits (text.begin () + 2, text.end ());
		char* end = nullptr;
		unsigned long mask = strtoul (digits.c_str (), &end, 16);
		// strtoul stops at the first character that is no hex digit; anything left over makes the
		// whole field invalid.
		if (!end || *end)
			return false;
		if (mask & (GENERIC_ALL))
			bits |= 7;
		if (mask & (GENERIC_READ | 0x1))  // FILE_READ_DATA
			bits |= 4;
		if (mask & (GENERIC_WRITE | 0x2))  // FILE_WRITE_DATA
			bits |= 2;
		if (mask & (GENERIC_EXECUTE | 0x20))  // FILE_EXECUTE
			bits |= 1;
		return true;
	}
	// The codes are two letters each, so an odd length cannot be valid; the check also keeps every
	// substr below a full pair.
	if (text.size () % 2)
		return false;
	for (size_t i = 0; i < text.size (); i += 2)
	{
		std::u16string right = text.substr (i, 2);
		if (right == u"FA" || right == u"GA")
			bits |= 7;
		else if (right == u"FR" || right == u"GR")
			bits |= 4;
		else if (right == u"FW" || right == u"GW")
			bits |= 2;
		else if (right == u"FX" || right == u"GX")
			bits |= 1;
		else if (right == u"SD" || right == u"RC" || right == u"WD" || right == u"WO")
			;  // rights on the descriptor itself: no POSIX bit
		else
			return false;
	}
	return true;
}

// Keeps empty fields, so positions stay fixed: "A;;FA;;;WD" gives six parts with the rights at
// index 2 and the SID at index 5. An empty text gives one empty part.
std::vector<std::u16string> split (const std::u16string& text, char16_t separator)
{
	std::vector<std::u16string> parts;
	size_t start = 0;
	for (;;)
	{
		size_t end = text.find (separator, start);
		parts.push_back (text.substr (start, end == std::u16string::npos ? std::u16string::npos : end - start));
		if (end == std::u16string::npos)
			return parts;
		start = end + 1;
	}
}

// One "(type;flags;rights;object;inherited object;sid)" entry of an access list.
bool readEntry (const std::u16string& entry, bool accessList, Descriptor& d)
{
	std::vector<std::u16string> fields = split (entry, u';');
	if (fields.size () != 6)
		return false;
	DWORD bits = 0;
	Trustee trustee = Trustee::none;
	// Rights and SID are checked before it is known whether the entry matters, so a malformed
	// entry fails the conversion even in an "S:" list or for a trustee that is not modelled.
	if (!readRights (fields[2], bits) || !readTrustee (fields[5], trustee))
		return false;
	const std::u16string& type = fields[0];
	bool allow = type == u"A";
	bool deny = type == u"D";
	if (!allow && !deny && (accessList || (type != u"AU" && type != u"AL")))
		return false;  // audit and alarm entries belong to the "S:" list only
	if (!accessList || trustee == Trustee::none)
		return true;
	// Grants from several entries add up. A denial changes nothing here; readList applies it once
	// all grants are in.
	DWORD& target = trustee == Trustee::owner ? d.ownerBits : d.othersBits;
	if (allow)
		target |= bits;
	return true;
}

// Denials apply after all grants, whatever the order of the entries.
bool readList (const std::u16string& text, bool accessList, Descriptor& d, bool& noAccessControl)
{
	// The list's flags come first: P, AI, AR, NO_ACCESS_CONTROL.
	size_t i = 0;
	while (i < text.size () && text[i] != u'(')
	{
		// compare clips its range at the end of the text, so a shorter rest merely fails to match
		// and is rejected below.
		if (text.compare (i, 17, u"NO_ACCESS_CONTROL") == 0)
		{
			noAccessControl = true;
			i += 17;
		}
		else if (text.compare (i, 2, u"AI") == 0 || text.compare (i, 2, u"AR") == 0)
			i += 2;
		else if (text[i] == u'P')
			i++;
		else
			return false;
	}
	std::vector<std::u16string> denials;
	while (i < text.size ())
	{
		if (text[i] != u'(')
			return false;
		size_t end = text.find (u')', i);
		if (end == std::u16string::npos)
			return false;
		std::u16string entry = text.substr (i + 1, end - i - 1);
		if (!readEntry (entry, accessList, d))
			return false;
		// Only access list entries of type "D" are kept for the second pass; readEntry has already
		// proved them well formed.
		if (accessList && entry.size () > 1 && entry[0] == u'D' && entry[1] == u';')
			denials.push_back (entry);
		i = end + 1;
	}
	for (const std::u16string& entry : denials)
	{
		// Reading the entry again cannot fail, which is why the results are ignored. For
		// "(D;;FW;;;WD)(A;;FA;;;WD)" the grant gives others 7, and the denial then clears 2,
		// leaving 5.
		std::vector<std::u16string> fields = split (entry, u';');
		DWORD bits = 0;
		Trustee trustee = Trustee::none;
		readRights (fields[2], bits);
		readTrustee (fields[5], trustee);
		if (trustee == Trustee::owner)
			d.ownerBits &= ~bits;
		else if (trustee == Trustee::others)
			d.othersBits &= ~bits;
	}
	return true;
}

bool readDescriptor (const std::u16string& text, Descriptor& d)
{
	// The parts in any order, each a letter and a colon; a part runs to the next.
	size_t i = 0;
	while (i < text.size ())
	{
		if (i + 1 >= text.size () || text[i + 1] != u':')
			return false;
		char16_t part = text[i];
		size_t end = i + 2;
		int depth = 0;
		// Finds where this part ends: at a part letter followed by a colon, outside parentheses.
		// In "O:BAG:SYD:(A;;FA;;;OW)" the first part stops at the G, so its body is "BA".
		while (end < text.size ())
		{
			char16_t c = text[end];
			if (c == u'(')
				depth++;
			else if (c == u')')
				depth--;
			else if (depth == 0 && end + 1 < text.size () && text[end + 1] == u':' &&
			         (c == u'O' || c == u'G' || c == u'D' || c == u'S'))
				break;
			end++;
		}
		std::u16string body = text.substr (i + 2, end - i - 2);
		Trustee ignored = Trustee::none;
		if (part == u'O' || part == u'G')
		{
			// Owner and group must be readable but are not kept, as the mode has no place for
			// them.
			if (!readTrustee (body, ignored))
				return false;
		}
		else if (part == u'D')
		{
			// An empty "D:" is still an access list: no entry grants anything, both bit sets stay
			// 0 and modeFromSecurity answers mode 0. Text without a "D:" part leaves hasAccessList
			// FALSE instead.
			bool noAccessControl = false;
			if (!readList (body, true, d, noAccessControl))
				return false;
			// Without access control everybody may do everything: the default mode.
			d.hasAccessList = noAccessControl ? FALSE : TRUE;
		}
		else if (part == u'S')
		{
			bool ignoredFlag = false;
			if (!readList (body, false, d, ignoredFlag))
				return false;
		}
		else
			return false;
		i = end;
	}
	return true;
}

} // namespace

// Gives the creation mode for a new file: the fallback when there is no descriptor, a foreign one
// or one without an access list, otherwise the mode from the stored bits.
mode_t modeFromSecurity (LPSECURITY_ATTRIBUTES security, mode_t fallback)
{
	if (!security || !security->lpSecurityDescriptor)
		return fallback;
	const auto* d = static_cast<const Descriptor*> (security->lpSecurityDescriptor);
	if (memcmp (d->tag, kTag, sizeof kTag) != 0 || !d->hasAccessList)
		return fallback;
	// The group gets the same bits as others. Owner 7 and others 5 give 0700 + 0050 + 0005 = 0755.
	return static_cast<mode_t> ((d->ownerBits << 6) | (d->othersBits << 3) | d->othersBits);
}

} // namespace winposix

using namespace winposix;

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorW (LPCWSTR text, DWORD revision,
                                                           PSECURITY_DESCRIPTOR* descriptor, PULONG size)
{
	// Cleared before any check, so the caller finds null after every failure.
	if (descriptor)
		*descriptor = nullptr;
	Descriptor d {};
	memcpy (d.tag, kTag, sizeof kTag);
	// The order matters: the null and revision tests stop the condition before the text is read.
	// The descriptor is built on the stack, so a bad text leaves nothing to free.
	if (!text || !descriptor || revision != SDDL_REVISION_1 ||
	    !readDescriptor (std::u16string (reinterpret_cast<const char16_t*> (text)), d))
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	auto* block = static_cast<Descriptor*> (malloc (sizeof (Descriptor)));  // LocalFree frees it
	if (!block)
	{
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return FALSE;
	}
	*block = d;
	*descriptor = block;
	if (size)
		*size = sizeof (Descriptor);
	return TRUE;
}

BOOL OpenProcessToken (HANDLE process, DWORD, PHANDLE token)
{
	if (!token)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	*token = nullptr;
	// Only the value GetCurrentProcess returns is accepted; the token describes this process's
	// user and could not stand for another process.
	if (process != GetCurrentProcess ())
	{
		SetLastError (ERROR_INVALID_HANDLE);
		return FALSE;
	}
	*token = registerHandle (new ProcessToken);
	return TRUE;
}

BOOL GetTokenInformation (HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID buffer, DWORD size, LPDWORD needed)
{
	Retained<ProcessToken> object (retainHandleAs<ProcessToken> (token));
	if (!object)
		return FALSE;
	if (kind != TokenUser || !needed)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	*needed = sizeof (TOKEN_USER) + kUserSidSize;
	// The needed size is stored first, so a caller can ask with a null buffer, allocate that size
	// and call again.
	if (!buffer || size < *needed)
	{
		SetLastError (ERROR_INSUFFICIENT_BUFFER);
		return FALSE;
	}
	SidForm sid;
	userSid (sid);
	auto* user = static_cast<TOKEN_USER*> (buffer);
	// The SID lies in the caller's buffer right behind the TOKEN_USER, and User.Sid points to it.
	// It lives as long as that buffer and is not freed separately.
	BYTE* sidBlock = static_cast<BYTE*> (buffer) + sizeof (TOKEN_USER);
	memcpy (sidBlock, &sid, kUserSidSize);
	user->User.Sid = sidBlock;
	user->User.Attributes = 0;
	return TRUE;
}

BOOL ConvertSidToStringSidW (PSID sid, LPWSTR* text)
{
	if (!sid || !text)
	{
		SetLastError (ERROR_INVALID_PARAMETER);
		return FALSE;
	}
	// The head says how long the SID is: only a valid one is read further.
	SidForm copy {};
	// Copies just the eight-byte head; the sub-authorities follow only after the count is known to
	// be at most 15, which keeps the second copy inside subAuthority.
	memcpy (&copy, sid, 8);
	std::u16string result;
	if (copy.revision != 1 || copy.count > 15)
	{
		SetLastError (ERROR_INVALID_SID);
		return FALSE;
	}
	memcpy (copy.subAuthority, static_cast<const BYTE*> (sid) + 8, copy.count * sizeof (DWORD));
	sidText (copy, result);
	// One more character than the text, for the closing null that c_str supplies to the copy
	// below.
	auto* block = static_cast<WCHAR*> (malloc ((result.size () + 1) * sizeof (WCHAR)));  // LocalFree frees it
	if (!block)
	{
		SetLastError (ERROR_NOT_ENOUGH_MEMORY);
		return FALSE;
	}
	memcpy (block, result.c_str (), (result.size () + 1) * sizeof (WCHAR));
	*text = block;
	return TRUE;
}
