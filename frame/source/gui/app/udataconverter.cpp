/*
 * Wraps a data source and fills in the kinds of data it lacks. What the source has itself is
 * passed straight on; otherwise text, files and a bitmap are derived through the Converter
 * registry, and objects are made from the source's files, text and bitmap. The has methods run the
 * helpers in check-only mode, which converts nothing, while the count and get methods convert and
 * keep the result for later calls. The helpers read only the source, never each other's results,
 * so one derived kind does not lead to another.
 */
#include "gui/app/udataconverter.h"

#include "base/fclassregistry.h"
#include "collect/cmstring.h"
#include "gui/app/converter.h"
#include "gui/draw/ubitmap.h"
#include "storage/fpath.h"

#include <new>

MetaClass UDataConverter::metaClass ("UDataConverter", nullptr, nullptr, &CmObject::metaClass);

namespace {

// The registry's "CmObject" conversion of the source, else the source itself,
// with a reference for the caller.
CmObject* asObject (CmObject* source)
{
	// The conversion returns a new reference. If the result is a CmObject, that reference passes
	// on to the caller; if not, it is given back and the source itself is used.
	if (FUnknown* made = Converter::instance ().convert (source, "CmObject"))
	{
		if (CmObject* object = castToCmObject (made))
			return object;
		made->release ();
	}
	source->addRef ();
	return source;
}

} // namespace

UDataConverter::UDataConverter (IDataSource* source, bool noSynthesis) :
    source (source), noSynthesis (noSynthesis ? 1 : 0)
{
	if (source)
		source->addRef ();
	// Both lists adopt, so whatever is added to them must bring a reference of its own.
	objects.ownership = 1;
	paths.ownership = 1;
}

UDataConverter::UDataConverter (const UDataConverter& other) :
    CmObject (), source (other.source), noSynthesis (other.noSynthesis), objects (other.objects.getCount ()),
    paths (other.paths.getCount ()), bitmap (other.bitmap), string (other.string)
{
	objects.ownership = 1;
	paths.ownership = 1;
	for (const CmArray* list : {&other.objects, &other.paths})
		for (int32 i = 0; i < list->getCount (); i++)
		{
			CmObject* element = list->at (i);
			// The copied lists adopt as well, so without this reference both converters would
			// release the same one.
			element->addRef ();
			(list == &other.objects ? objects : paths).add (element);
		}
	if (source)
		source->addRef ();
	if (bitmap)
		bitmap->addRef ();
	if (string)
		string->addRef ();
}

UDataConverter::~UDataConverter ()
{
	if (bitmap)
		bitmap->release ();
	if (string)
		string->release ();
	if (source)
		source->release ();
}

tresult UDataConverter::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IDataSource::iid == queried)
	{
		addRef ();
		*obj = static_cast<IDataSource*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (queried, obj);
}

uint32 UDataConverter::addRef ()
{
	return CmObject::addRef ();
}

uint32 UDataConverter::release ()
{
	return CmObject::release ();
}

CmObject* UDataConverter::clone ()
{
	return new (std::nothrow) UDataConverter (*this);
}

bool UDataConverter::hasObjects ()
{
	// The helpers use the source unchecked, so each public method that calls them has to test it
	// first.
	if (!source)
		return false;
	return source->hasObjects () || makeObjects (true);
}

int32 UDataConverter::countObjects ()
{
	if (!source)
		return 0;
	if (source->hasObjects ())
		return source->countObjects ();
	makeObjects (false);
	return objects.getCount ();
}

CmObject* UDataConverter::getObject (int32 index)
{
	if (!source)
		return nullptr;
	if (source->hasObjects ())
		return source->getObject (index);
	// Builds the list if need be, so getObject does not depend on an earlier countObjects call.
	makeObjects (false);
	return objects.at (index);
}

bool UDataConverter::hasText ()
{
	if (!source)
		return false;
	return source->hasText () || deriveText (true);
}

bool UDataConverter::getText (String& text)
{
	if (!source)
		return false;
	if (source->hasText ())
		return source->getText (text);
	if (!deriveText (false))
		return false;
	// After a true result in converting mode the string is set.
	text = string->getString ();
	return true;
}

bool UDataConverter::hasRtf ()
{
	// RTF is only passed through, never derived from other data.
	return source && source->hasRtf ();
}

bool UDataConverter::getRtf (String& text)
{
	return source && source->getRtf (text);
}

bool UDataConverter::hasFiles ()
{
	if (!source)
		return false;
	return source->hasFiles () || derivePaths (true);
}

int32 UDataConverter::countFiles ()
{
	if (!source)
		return 0;
	if (source->hasFiles ())
		return source->countFiles ();
	derivePaths (false);
	return paths.getCount ();
}

FPath* UDataConverter::getFile (int32 index)
{
	if (!source)
		return nullptr;
	if (source->hasFiles ())
		return source->getFile (index);
	derivePaths (false);
	return FPath::cast (paths.at (index));
}

bool UDataConverter::hasBitmap ()
{
	if (!source)
		return false;
	return source->hasBitmap () || deriveBitmap (true);
}

UBitmap* UDataConverter::getBitmap ()
{
	if (!source)
		return nullptr;
	if (source->hasBitmap ())
		return source->getBitmap ();
	deriveBitmap (false);
	return bitmap;
}

bool UDataConverter::deriveText (bool checkOnly)
{
	if (string)
		return true;
	Converter& converter = Converter::instance ();
	// The source as a whole is tried first, and its single objects only when it cannot be
	// converted.
	if (converter.canConvertToString (source))
	{
		if (checkOnly)
			return true;
		string = converter.convertToString (source);
	}
	else if (source->hasObjects ())
	{
		int32 count = source->countObjects ();
		for (int32 i = 0; i < count; i++)
		{
			CmObject* object = source->getObject (i);
			if (!object || !converter.canConvertToString (object))
				continue;
			if (checkOnly)
				return true;
			// The first convertible object settles the result. If its conversion gives null, later
			// ones are not tried, and getText returns false although hasText said true.
			string = converter.convertToString (object);
			break;
		}
	}
	return string != nullptr;
}

bool UDataConverter::derivePaths (bool checkOnly)
{
	// Of three objects with two convertible, hasFiles stops at the first, while countFiles keeps
	// both paths and returns 2. An empty result is not remembered, so the next call tries again.
	if (paths.isEmpty () && source->hasObjects ())
	{
		Converter& converter = Converter::instance ();
		int32 count = source->countObjects ();
		for (int32 i = 0; i < count; i++)
		{
			CmObject* object = source->getObject (i);
			if (!object || !converter.canConvertToPath (object))
				continue;
			if (checkOnly)
				return true;
			if (FPath* path = converter.convertToPath (object))
				paths.add (path);
		}
	}
	return !paths.isEmpty ();
}

bool UDataConverter::deriveBitmap (bool checkOnly)
{
	if (bitmap)
		return true;
	Converter& converter = Converter::instance ();
	// Tells whether the object is convertible, not whether a bitmap came out; the loops below test
	// the bitmap for that.
	auto tryOne = [&] (CmObject* object) {
		if (!object || !converter.canConvertToBitmap (object))
			return false;
		if (!checkOnly)
			bitmap = converter.convertToBitmap (object);
		return true;
	};
	if (source->hasObjects ())
	{
		int32 count = source->countObjects ();
		for (int32 i = 0; i < count; i++)
			if (tryOne (source->getObject (i)))
				return checkOnly || bitmap;
	}
	// Files get their turn only when none of the objects is convertible. An object whose
	// conversion fails has already ended the search.
	if (source->hasFiles ())
	{
		int32 count = source->countFiles ();
		for (int32 i = 0; i < count; i++)
			if (tryOne (source->getFile (i)))
				return checkOnly || bitmap;
	}
	return false;
}

bool UDataConverter::makeObjects (bool checkOnly)
{
	// Once filled, the list is kept and later changes in the source are not picked up. noSynthesis
	// blocks only this step; text, files and bitmaps are still derived.
	if (objects.isEmpty () && !noSynthesis)
	{
		// The kinds go in as files, text, bitmap: two files, a text and a bitmap take the indexes
		// 0 and 1, 2, and 3. In check-only mode the first kind present is enough.
		if (source->hasFiles ())
		{
			if (checkOnly)
				return true;
			int32 count = source->countFiles ();
			for (int32 i = 0; i < count; i++)
				if (FPath* path = source->getFile (i))
					objects.add (asObject (path));
		}
		if (source->hasText ())
		{
			if (checkOnly)
				return true;
			String text;
			if (source->getText (text))
				if (auto* string = new (std::nothrow) CmString (text))
				{
					objects.add (asObject (string));
					// asObject returned a separate reference for the list, so the one from
					// creation is dropped.
					string->release ();
				}
		}
		if (source->hasBitmap ())
		{
			if (checkOnly)
				return true;
			if (UBitmap* found = source->getBitmap ())
			{
				// getBitmap only lends its result, so the adopting list needs this reference. The
				// bitmap goes in as it is, without the conversion that paths and text pass
				// through.
				found->addRef ();
				objects.add (found);
			}
		}
	}
	return !objects.isEmpty ();
}
