/*
 * Gives brushes and pens their copying and their stored forms. The archive form has no field
 * names, so reader and writer must agree on the order and size of each field: the colour comes
 * first and a failure there ends the call. Later fields are all attempted, and ok collects the
 * result together with the archive's own error state. The brush also has a named attribute form.
 */
#include "gui/draw/ubrush.h"

#include "base/fattributes.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "collect/cmarchive.h"

#include <new>

// Version 2 added the antialias flag to the brush's archive form.
MetaClass UBrush::metaClass ("UBrush", &createFObject<UBrush>, nullptr, &CmObject::metaClass, 2);
// No class version is passed here, and the pen's reader takes the antialias flag without asking
// for one.
MetaClass UPen::metaClass ("UPen", &createFObject<UPen>, nullptr, &CmObject::metaClass);

//------------------------------------------------------------------------------
// UBrush

UBrush::UBrush () : color (1) {}

// An int32 is an index into UColor's table, not a packed colour; an index outside the table gives
// black.
UBrush::UBrush (int32 predefinedColor) : color (predefinedColor) {}

UBrush::UBrush (const UColor& color) : color (color) {}

// The base is constructed afresh, so the copy does not take over the other object's base state.
UBrush::UBrush (const UBrush& other) : CmObject (), color (other.color), antialias (other.antialias) {}

UBrush::~UBrush () = default;

// The colour is read straight into the member, so after a false result the brush may already be
// partly changed.
bool UBrush::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !color.readFromStream (archive))
		return false;
	uint16 skipped = 0;
	float scale = 0;
	bool ok = stream->readUInt16 (skipped);
	// The read stands left of && so that it runs even when an earlier one failed.
	ok = stream->readUInt16 (skipped) && ok;
	ok = stream->readFloat (scale) && ok;
	// Brushes stored before the flag existed keep the flag they have.
	if (archive.getVersion () >= 2)
	{
		bool flag = false;
		ok = stream->readBool (flag) && ok;
		antialias = flag;
	}
	return ok && archive.getError () == 0;
}

bool UBrush::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !color.writeToStream (archive))
		return false;
	// These three constants fill the slots that readFromStream skips; leaving one out would make
	// it read the flag from the wrong place.
	bool ok = stream->writeInt16 (0);
	ok = stream->writeInt16 (1) && ok;
	ok = stream->writeFloat (1.0f) && ok;
	ok = stream->writeBool (antialias) && ok;
	return ok && archive.getError () == 0;
}

bool UBrush::storeAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->storeObject ("Color", &color);
	attributes->setInt64 ("Antialias", antialias ? 1 : 0);
	return true;
}

// True says only that there was an attribute object; whether the two entries were found is not
// reported.
bool UBrush::restoreAttributes (FAttributes* attributes)
{
	if (!attributes)
		return false;
	attributes->restoreObject ("Color", &color);
	attributes->getBool ("Antialias", antialias);
	return true;
}

CmObject* UBrush::clone ()
{
	return new (std::nothrow) UBrush (*this);
}

UBrush& UBrush::operator= (const UBrush& other)
{
	color = other.color;
	antialias = other.antialias;
	return *this;
}

// The colour is compared with all 16 bits per channel, so alpha 0xFF00 and 0xFFFF make brushes
// unequal although both give 255 in ARGB.
bool UBrush::operator== (const UBrush& other) const
{
	return color == other.color && antialias == other.antialias;
}

//------------------------------------------------------------------------------
// UPen

UPen::UPen () : color (0) {}

UPen::UPen (int32 predefinedColor) : color (predefinedColor) {}

UPen::UPen (const UColor& color) : color (color) {}

UPen::UPen (const UPen& other)
: CmObject (), style (other.style), lineStyle (other.lineStyle), width (other.width), color (other.color),
  antialias (other.antialias)
{}

UPen::~UPen () = default;

bool UPen::readFromStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !color.readFromStream (archive))
		return false;
	uint16 skipped = 0;
	int16 storedStyle = 0;
	int32 storedWidth = 0;
	float scale = 0;
	bool flag = false;
	bool ok = stream->readUInt16 (skipped);
	ok = stream->readInt16 (storedStyle) && ok;
	ok = stream->readInt32 (storedWidth) && ok;
	ok = stream->readFloat (scale) && ok;
	ok = stream->readBool (flag) && ok;
	// The fields are assigned whatever ok says, so the caller has to go by the result before using
	// the pen.
	style = storedStyle;
	width = storedWidth;
	antialias = flag;
	return ok && archive.getError () == 0;
}

bool UPen::writeToStream (CmObjectArchive& archive)
{
	FStream* stream = archive.getStream ();
	if (!stream || !color.writeToStream (archive))
		return false;
	bool ok = stream->writeInt16 (0);
	// The style is narrowed to 16 bits, which the values 0 to 2 fit. A pen of style 2 needs its
	// line style set again after reading, because the reader leaves that record as it was.
	ok = stream->writeInt16 (static_cast<int16> (style)) && ok;
	ok = stream->writeInt32 (width) && ok;
	ok = stream->writeFloat (1.0f) && ok;
	ok = stream->writeBool (antialias) && ok;
	return ok && archive.getError () == 0;
}

CmObject* UPen::clone ()
{
	return new (std::nothrow) UPen (*this);
}

UPen& UPen::operator= (const UPen& other)
{
	style = other.style;
	lineStyle = other.lineStyle;
	width = other.width;
	color = other.color;
	antialias = other.antialias;
	return *this;
}
