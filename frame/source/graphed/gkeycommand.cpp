/*
 * Binds a key to a command's category and name, and saves and restores that binding through an
 * archive. Identity and order rest on the two texts alone, while the numeric code is derived from
 * the key through keyCode. Construction and reading both set key and code together, so code that
 * changes one must see to the other.
 */
#include "graphed/gkeycommand.h"

#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"
#include "collect/cmstring.h"

#include <windows.h>

#include <cctype>
#include <cstring>
#include <new>

namespace {

FUnknown* createKeyCommand ()
{
	return static_cast<CmObject*> (new (std::nothrow) GKeyCommand);
}

// Byte-wise and case-sensitive; a null text counts as empty, since strcmp must not be given null.
int32 compareBindingTexts (const String& a, const String& b)
{
	const char8* x = a.text8 ();
	const char8* y = b.text8 ();
	return std::strcmp (x ? x : "", y ? y : "");
}

} // namespace

MetaClass GKeyCommand::metaClass ("GKeyCommand", &createKeyCommand, nullptr, &CmObject::metaClass);

GKeyCommand::GKeyCommand () : category (""), name ("")
{}

// The code is taken from newKey before the body lower-cases the kept character, so it reflects the
// key as passed.
GKeyCommand::GKeyCommand (const char8* category, const char8* name, const UKeyCode& newKey)
: key (newKey), code (keyCode (newKey)), category (category ? category : ""), name (name ? name : "")
{
	// The C library's classification of 0-255 (in the C locale A to Z only);
	// the case mapping is the platform's.
	if (key.character <= 255 && std::isupper (key.character))
		key.character = static_cast<char16> (
		    reinterpret_cast<UINT_PTR> (CharLowerW (reinterpret_cast<LPWSTR> (static_cast<UINT_PTR> (key.character)))));
}

// The name takes part in isEqual and compare, so a rename changes how this binding matches and
// sorts.
void GKeyCommand::setName (const char8* text)
{
	name.assign (text ? text : "");
}

bool GKeyCommand::isEqual (CmObject* other)
{
	if (other == this)
		return true;
	if (!other || !other->isKindOf (classID ()))
		return false;
	auto* binding = static_cast<GKeyCommand*> (other);
	return compareBindingTexts (category, binding->category) == 0 && compareBindingTexts (name, binding->name) == 0;
}

int32 GKeyCommand::compare (CmObject* other)
{
	// Null or an object of another class has no texts to compare, so the base class decides.
	if (!other || !other->isKindOf (classID ()))
		return CmObject::compare (other);
	auto* binding = static_cast<GKeyCommand*> (other);
	int32 order = compareBindingTexts (category, binding->category);
	return order != 0 ? order : compareBindingTexts (name, binding->name);
}

bool GKeyCommand::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	// Everything is read into locals first; a failed read leaves the binding unchanged.
	String readCategory;
	String readName;
	uint8 bytes[3] = {};
	if (!stream || !CmString::readStringFromStreamer (readCategory, archive) ||
	    !CmString::readStringFromStreamer (readName, archive) || !stream->readUChar8 (bytes[0]) ||
	    !stream->readUChar8 (bytes[1]) || !stream->readUChar8 (bytes[2]) || archive.getError () != 0)
		return false;
	readCategory.makeNarrow ();
	readName.makeNarrow ();
	category.takeFrom (readCategory);
	name.takeFrom (readName);
	// Bit 0x80 marks the wide form: bytes 0x16, 0x04, 0x81 give character 4 * 256 + 22 = 1046 with
	// modifiers 1.
	if (bytes[2] & 0x80)
		key = UKeyCode (static_cast<char16> (bytes[1] * 256 + bytes[0]), 0, static_cast<uint8> (bytes[2] & 0x7F));
	else
		key = UKeyCode (bytes[0], bytes[1], bytes[2]);
	// The code is not in the archive, so it is derived again from the key read.
	code = keyCode (key);
	return true;
}

bool GKeyCommand::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !CmString::writeStringToStreamer (category, archive) ||
	    !CmString::writeStringToStreamer (name, archive))
		return false;
	bool written;
	if (key.character > 255)
		written = stream->writeUChar8 (static_cast<uint8> (key.character & 0xFF)) &&
		          stream->writeUChar8 (static_cast<uint8> (key.character >> 8)) &&
		          stream->writeUChar8 (static_cast<uint8> (key.modifiers | 0x80));
	else
		written = stream->writeUChar8 (static_cast<uint8> (key.character)) && stream->writeUChar8 (key.virtualKey) &&
		          stream->writeUChar8 (key.modifiers);
	return written && archive.getError () == 0;
}

CmObject* GKeyCommand::clone ()
{
	auto* copy = new (std::nothrow) GKeyCommand;
	if (copy)
	{
		copy->key = key;
		// Copied rather than recomputed, because the kept key may differ in case from the one the
		// code was made from.
		copy->code = code;
		copy->category = category;
		copy->name = name;
	}
	return copy;
}

uint32 GKeyCommand::keyCode (const UKeyCode& key)
{
	// Normalizes a copy; the caller's key stays as it is.
	UKeyCode normal = key;
	normal.normalize ();
	return normal.toInt ();
}
