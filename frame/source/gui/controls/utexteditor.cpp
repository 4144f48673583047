/*
 * Keeps a text in a counted buffer outside the editing control and lets values reach it. The
 * buffer holds raw bytes plus a width flag that must agree with them, so the conversions change
 * both together. With a view bound, the view has the newest text: storing pulls it into the buffer
 * first, while restoring and showing push the buffer's content out. A value forwards its text
 * calls to its buffer and tells the bound view of the change. Copied values share one buffer, so a
 * change through one shows in the others.
 */
#include "gui/controls/utexteditor.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "base/fstring.h"
#include "collect/cmarchive.h"
#include "gui/controls/utexteditorview.h"

#include <cctype>
#include <cstring>
#include <cwctype>
#include <string>
#include <new>

namespace utexteditor_detail {

constexpr int32 kSystemCodePage = 0;
constexpr int32 kUtf8 = 65001;
// The encoding name is looked for only this far into a text.
constexpr uint32 kSniffLength = 128;

// The class identifier UTextEditorValue is registered under.
const uint8 kTextEditorValueClassID[16] = {0x5D, 0x2A, 0x91, 0xC4, 0x7E, 0x13, 0x4B, 0x08,
                                           0xA6, 0x3F, 0xD2, 0x59, 0x0C, 0xE8, 0x71, 0xB4};

FUnknown* createTextEditorValue ()
{
	// UTextEditorValue reaches FUnknown through both UValue and ITextEditorValue, so the cast to
	// FObject picks one path; a direct conversion would be ambiguous.
	return static_cast<FObject*> (new (std::nothrow) UTextEditorValue (nullptr));
}

// Reads as many bytes as the text has characters, so the caller must make sure that many are
// there. The comparison is on unsigned values because tolower is undefined for negative ones.
bool matchesNoCase (const uint8* bytes, const char8* text)
{
	for (uint32 i = 0; text[i]; i++)
		if (std::tolower (bytes[i]) != std::tolower (static_cast<uint8> (text[i])))
			return false;
	return true;
}

} // namespace utexteditor_detail

using namespace utexteditor_detail;

// The closing 1 is the class version, by which readFromStream tells the attribute form from the
// legacy one.
MetaClass UTextEditorBuffer::metaClass ("UTextEditorBuffer", &createFObject<UTextEditorBuffer>, nullptr,
                                        &CmBuffer::metaClass, 1);
// Constant initialization makes the identifier usable before any dynamic initializer has run.
constinit const FUID ITextEditorValue::iid (0x3B8E6F12, 0xC4D7490A, 0x8E25B61F, 0x9D03A7C5);
MetaClass UTextEditorValue::metaClass ("UTextEditorValue", &createTextEditorValue, kTextEditorValueClassID,
                                       &UValue::metaClass);

//------------------------------------------------------------------------
// UTextEditorBuffer
//------------------------------------------------------------------------

UTextEditorBuffer::UTextEditorBuffer (bool wide) : wide (wide) {}

// The copy points at the same view, but the view is not told of it.
UTextEditorBuffer::UTextEditorBuffer (const UTextEditorBuffer& other)
: CmBuffer (static_cast<const Buffer&> (other)), view (other.view), cursor (other.cursor), wide (other.wide)
{}

UTextEditorBuffer::~UTextEditorBuffer () = default;

UTextEditorBuffer* UTextEditorBuffer::clone ()
{
	return new (std::nothrow) UTextEditorBuffer (*this);
}

void UTextEditorBuffer::assign (const UTextEditorBuffer& other)
{
	Buffer::operator= (other);
	wide = other.wide;
}

void UTextEditorBuffer::clear (bool newWide)
{
	wide = newWide;
	setUsedSize (0);
}

// The flag follows only after the bytes are converted, so a failed conversion leaves both as they
// were.
bool UTextEditorBuffer::toWideString (int32 codePage)
{
	if (wide)
		return true;
	if (!Buffer::toWideString (codePage))
		return false;
	wide = true;
	return true;
}

bool UTextEditorBuffer::toMultiByteString (int32 codePage)
{
	if (!wide)
		return true;
	if (!Buffer::toMultiByteString (codePage))
		return false;
	wide = false;
	return true;
}

void UTextEditorBuffer::detectEncoding ()
{
	if (wide)
		return;
	// Limits the search to the bytes in use, at most 128.
	uint32 n = getUsedSize () < kSniffLength ? getUsedSize () : kSniffLength;
	if (n < 4)
		return;
	const auto* bytes = static_cast<const uint8*> (getData ());
	if (bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
	{
		// The mark goes before the conversion, or it would become a character at the start of the
		// text.
		move (0, -3);
		toWideString (kUtf8);
		return;
	}
	const char8* name = "encoding=\"utf-8\"";
	const uint32 nameLength = static_cast<uint32> (strlen (name));
	// The name is 16 bytes long, so with 128 bytes to search the last start tried is 112 and no
	// comparison reads past the limit.
	for (uint32 at = 0; at + nameLength <= n; at++)
	{
		if (bytes[at] == 0)
			return;  // the text ends here
		if (matchesNoCase (bytes + at, name))
		{
			// A NUL inside the match ends the text before it.
			if (memchr (bytes + at, 0, nameLength))
				return;
			toWideString (kUtf8);
			return;
		}
	}
}

// Stops at the first NUL or at the end of the used size, so content without a terminator is
// counted too. A wide "ab" with its NUL uses 6 bytes, which gives a total of 3 and a result of 2.
int32 UTextEditorBuffer::countCharacters () const
{
	if (wide)
	{
		const auto* text = static_cast<const char16*> (getData ());
		int32 total = static_cast<int32> (getUsedSize () / 2);
		int32 n = 0;
		while (n < total && text[n])
			n++;
		return n;
	}
	const auto* text = static_cast<const char8*> (getData ());
	int32 total = static_cast<int32> (getUsedSize ());
	int32 n = 0;
	while (n < total && text[n])
		n++;
	return n;
}

// A text file carries no terminator: the text ends at its NUL, which is
// not written, converted or not.
bool UTextEditorBuffer::saveText (FStream& stream, bool wideOutput)
{
	Buffer out;
	int32 count = countCharacters ();
	for (int32 i = 0; i < count; i++)
	{
		// Going through uint8 keeps bytes from 0x80 up from being sign-extended.
		char16 c = wide ? static_cast<const char16*> (getData ())[i]
		                : static_cast<char16> (static_cast<const uint8*> (getData ())[i]);
		// Carriage returns are dropped and one is put before each line feed, so "a\r\nb" and
		// "a\nb" both come out as "a\r\nb" with no doubled return.
		if (c == u'\r')
			continue;
		if (c == u'\n')
		{
			if (wide)
				out.put (u'\r');
			else
				out.put ('\r');
		}
		if (wide)
			out.put (c);
		else
			out.put (static_cast<char8> (c));
	}
	// An empty text skips the conversion and succeeds below with nothing written.
	if (wideOutput != wide && out.getUsedSize () > 0)
	{
		// Converting leaves the terminator uncounted.
		bool converted = wide ? out.toMultiByteString (kUtf8) : out.toWideString (kSystemCodePage);
		if (!converted)
			return false;
	}
	int32 size = static_cast<int32> (out.getUsedSize ());
	if (size == 0)
		return true;
	int32 written = 0;
	// A short write counts as a failure, even if the stream reports success.
	return stream.write (out.getData (), size, &written) == kResultOk && written == size;
}

bool UTextEditorBuffer::getSummary (String& out, int32 maxChars) const
{
	// Leading blanks and line breaks do not count toward the limit: "  line
	// one\n" with a limit of 9 gives "line one".
	int32 count = countCharacters ();
	// Gives one character in either width, so the trimming below needs no separate narrow version.
	auto at = [this] (int32 i) {
		return wide ? static_cast<const char16*> (getData ())[i]
		            : static_cast<char16> (static_cast<const uint8*> (getData ())[i]);
	};
	auto isBlank = [] (char16 c) { return c == u' ' || c == u'\n' || c == u'\r' || c == u'\t'; };
	int32 first = 0;
	while (first < count && isBlank (at (first)))
		first++;
	// A negative limit acts as 0 and leads to an empty summary.
	int32 last = first + (maxChars < 0 ? 0 : maxChars);
	if (last > count)
		last = count;
	// In the example above, first is 2 and last is 11; the closing line feed is trimmed, last
	// becomes 10 and eight characters remain.
	while (last > first && isBlank (at (last - 1)))
		last--;
	std::u16string text;
	for (int32 i = first; i < last; i++)
		text += isBlank (at (i)) ? u' ' : at (i);
	if (wide)
		out.assign (text.c_str ());
	else
	{
		// Each unit came from a single byte, so narrowing it gives that byte back and the text
		// keeps its encoding.
		std::string narrow (text.begin (), text.end ());
		out.assign (narrow.c_str ());
	}
	return !text.empty ();
}

// Looks through the whole used size and does not stop at a NUL. Narrow text is tested byte by byte
// under the current C locale.
bool UTextEditorBuffer::hasLettersOrDigits () const
{
	if (wide)
	{
		if (getUsedSize () < 2)
			return false;
		const auto* text = static_cast<const char16*> (getData ());
		for (uint32 i = 0; i < getUsedSize () / 2; i++)
			if (std::iswalpha (static_cast<wint_t> (text[i])) || std::iswdigit (static_cast<wint_t> (text[i])))
				return true;
		return false;
	}
	const auto* text = static_cast<const uint8*> (getData ());
	for (uint32 i = 0; i < getUsedSize (); i++)
		if (std::isalpha (text[i]) || std::isdigit (text[i]))
			return true;
	return false;
}

void UTextEditorBuffer::showInView ()
{
	if (!view)
		return;
	// Must come first, since it may change both the content and the width passed to the view.
	detectEncoding ();
	view->setText (getData (), wide);
}

void UTextEditorBuffer::fetchFromView ()
{
	if (view)
		view->getText (*this);
}

void UTextEditorBuffer::takeFromView ()
{
	if (!view)
		return;
	fetchFromView ();
	cursor = view->getCursor ();
}

//------------------------------------------------------------------------
// Stored forms
//------------------------------------------------------------------------

bool UTextEditorBuffer::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	// These five words must match the five that readFromStream skips before it reads the tree.
	bool written = stream->writeUInt32 (0) && stream->writeUInt32 (0) && stream->writeInt32 (0) &&
	               stream->writeInt32 (0) && stream->writeInt32 (0);
	if (!written)
		return false;
	FAttributes* tree = new (std::nothrow) FAttributes;
	if (!tree)
		return false;
	written = storeAttributes (tree) && tree->writeToStream (archive);
	tree->release ();
	return written;
}

bool UTextEditorBuffer::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream)
		return false;
	bool result = true;
	if (archive.getVersion () >= 1)
	{
		uint32 unused = 0;
		int32 ignored = 0;
		if (!stream->readUInt32 (unused) || !stream->readUInt32 (unused) || !stream->readInt32 (ignored) ||
		    !stream->readInt32 (ignored) || !stream->readInt32 (ignored))
			return false;
		FAttributes* tree = new (std::nothrow) FAttributes;
		if (tree && tree->readFromStream (archive))
			result = restoreAttributes (tree);
		if (tree)
			tree->release ();
	}
	else
	{
		// The legacy form: the buffer's own form, the cursor, two unused words.
		if (!CmBuffer::readFromStream (archive))
			return false;
		int32 ignored = 0;
		if (!stream->readInt32 (cursor) || !stream->readInt32 (ignored) || !stream->readInt32 (ignored))
			return false;
		// The flag must be cleared first: the legacy bytes are narrow, and toWideString returns at
		// once when the buffer already counts as wide.
		wide = false;
		toWideString (kSystemCodePage);
	}
	if (view)
		view->setText (getData (), wide);
	return result;
}

bool UTextEditorBuffer::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	// Refreshes the text only; the cursor stored next is the buffer's own, as last set by
	// setCursor, takeFromView or a restore.
	fetchFromView ();
	attributes->setInt64 ("Cursor", cursor);
	// The count leaves out the terminator, so the stored string ends before it.
	int32 count = countCharacters ();
	if (wide)
		attributes->setString ("Text", String (static_cast<const char16*> (getData ()), count, false));
	else
		attributes->setString ("Text", String (static_cast<const char8*> (getData ()), count, false));
	return true;
}

bool UTextEditorBuffer::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	uint32 dataSize = attributes->getBinarySize ("Data");
	String text;
	if (dataSize != 0)
	{
		// The legacy form: narrow bytes in the system code page.
		if (setSize (dataSize))
		{
			attributes->getBinary ("Data", getData (), dataSize);
			setUsedSize (dataSize);
			// Marks the bytes as narrow so that the conversion below really runs.
			wide = false;
			toWideString (kSystemCodePage);
		}
	}
	else if (attributes->getString ("Text", text))
	{
		wide = text.isWideString ();
		// Five characters take 10 bytes when wide and 5 when narrow.
		uint32 bytes = static_cast<uint32> (text.length ()) * (wide ? 2 : 1);
		if (setSize (bytes))
		{
			if (bytes)
				memcpy (getData (), wide ? static_cast<const void*> (text.text16 ()) : text.text8 (), bytes);
			setUsedSize (bytes);
		}
	}
	// Without a stored cursor the present one stays.
	int32 storedCursor = 0;
	if (attributes->getInt32 ("Cursor", storedCursor))
		cursor = storedCursor;
	if (view)
		view->setText (getData (), wide);
	return true;
}

//------------------------------------------------------------------------
// UTextEditorValue
//------------------------------------------------------------------------

UTextEditorValue::UTextEditorValue (UTextEditorBuffer* newBuffer)
{
	// A buffer passed in gains a reference, while a new one already carries its creator's; either
	// way the destructor gives back exactly one.
	if (newBuffer)
	{
		buffer = newBuffer;
		buffer->addRef ();
	}
	else
		buffer = new (std::nothrow) UTextEditorBuffer (true);
}

UTextEditorValue::UTextEditorValue (const UTextEditorValue& other) : UValue (other), ITextEditorValue (), buffer (other.buffer)
{
	if (buffer)
		buffer->addRef ();
}

UTextEditorValue::~UTextEditorValue ()
{
	if (buffer)
		buffer->release ();
}

CmObject* UTextEditorValue::clone ()
{
	return new (std::nothrow) UTextEditorValue (*this);
}

tresult UTextEditorValue::queryInterface (const uint8* iid, void** obj)
{
	if (iid && ITextEditorValue::iid == iid)
	{
		// The caller receives a reference of its own and must release it.
		addRef ();
		*obj = static_cast<ITextEditorValue*> (this);
		return kResultOk;
	}
	return UValue::queryInterface (iid, obj);
}

void UTextEditorValue::setBuffer (UTextEditorBuffer* newBuffer)
{
	// Taking the new reference before dropping the old keeps the buffer alive when the same one is
	// set again.
	if (newBuffer)
		newBuffer->addRef ();
	if (buffer)
		buffer->release ();
	buffer = newBuffer;
}

// Without a buffer the caller's string is left untouched.
void UTextEditorValue::toString (String& text)
{
	if (!buffer)
		return;
	int32 count = buffer->countCharacters ();
	if (buffer->isWide ())
		text.assign (static_cast<const char16*> (buffer->getData ()), count, false);
	else
		text.assign (static_cast<const char8*> (buffer->getData ()), count, false);
}

tresult UTextEditorValue::setText (const char16* text)
{
	if (!buffer)
		return kResultOk;
	// Switching to wide first makes the flag fit the UTF-16 characters put in next.
	buffer->clear (true);
	if (text)
		buffer->put (text);
	// The terminator is added even for a null text, because appendText counts on finding one.
	buffer->put (static_cast<char16> (0));
	if (UTextEditorView* view = buffer->getView ())
		view->objectChanged (self (), kChanged);
	return kResultOk;
}

void UTextEditorValue::appendText (const char16* text, bool moveCursorToEnd)
{
	if (!buffer)
		return;
	uint32 characterSize = buffer->isWide () ? 2 : 1;
	// Takes off the last character unseen, on the rule that the content ends with a counted NUL; a
	// wide "ab" goes from 6 used bytes to 4. The new text then follows directly, and a fresh
	// terminator closes it.
	if (buffer->getUsedSize () >= characterSize)
		buffer->setUsedSize (buffer->getUsedSize () - characterSize);
	if (buffer->isWide ())
	{
		if (text)
			buffer->put (text);
		buffer->put (static_cast<char16> (0));
	}
	else
	{
		if (text && *text)
		{
			// The addition is converted to UTF-8 on its own, and only the bytes before its NUL are
			// copied, so no terminator lands inside the text.
			Buffer narrow;
			narrow.put (text);
			if (narrow.toMultiByteString (kUtf8))
				buffer->put (narrow.getData (), static_cast<uint32> (strlen (static_cast<const char8*> (narrow.getData ()))));
		}
		buffer->endString8 ();
	}
	if (UTextEditorView* view = buffer->getView ())
	{
		// The view gets just the added part, not the whole text again.
		view->appendText (text);
		// Runs after the append, so the length already includes the new text.
		if (moveCursorToEnd)
			view->setCursor (view->getTextLength ());
	}
}
