/*
 * Offers a data source to OLE consumers as plain text, files, rich text or a bitmap. A consumer
 * lists the formats through the enumerator or tests one with QueryGetData, which only ask the
 * source what it has; the data itself is rendered in GetData, anew for each request, into a global
 * memory block that the consumer then owns. The data object and its enumerators each hold their
 * own reference to the source, so either may outlive the other. A format added here has to be
 * handled in GetData, QueryGetData and the enumerator's constructor alike.
 */
#include "gui/app/zlmrdataobject.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/idatasource.h"
#include "gui/draw/ubitmap.h"
#include "storage/ffiletype.h"
#include "storage/fpath.h"

#include <cstring>
#include <new>

MetaClass ZlmrDataObject::metaClass ("ZlmrDataObject", nullptr, nullptr, &CmObject::metaClass);
MetaClass OleFormatEnumerator::metaClass ("OleFormatEnumerator", nullptr, nullptr, &CmObject::metaClass);

// {6B0E43A1-2C77-4D5E-9F18-3A64C2D0B95E}
const IID ZlmrDataObject::iid = {0x6B0E43A1, 0x2C77, 0x4D5E, {0x9F, 0x18, 0x3A, 0x64, 0xC2, 0xD0, 0xB9, 0x5E}};

namespace {

// A BMP file's header, which a CF_DIB block goes without.
constexpr int64 kBmpFileHeaderSize = 14;

// A movable block holding the bytes; null when it cannot be had.
HGLOBAL newBlock (const void* bytes, size_t size)
{
	// OLE and the clipboard expect movable memory for TYMED_HGLOBAL, so the block has to be locked
	// to get an address and unlocked before it is handed over.
	HGLOBAL block = GlobalAlloc (GMEM_MOVEABLE, size);
	if (!block)
		return nullptr;
	void* memory = GlobalLock (block);
	if (!memory)
	{
		GlobalFree (block);
		return nullptr;
	}
	std::memcpy (memory, bytes, size);
	GlobalUnlock (block);
	return block;
}

// The text with its terminator in the medium: UTF-16, or narrow in the
// system code page.
bool textBlock (String text, bool wide, HGLOBAL& block)
{
	// text is a copy, so the conversion leaves the caller's string alone.
	if (wide ? !text.makeWide () : !text.makeNarrow ())
		return false;
	// Taken after the conversion, which can change the length. "ab" needs (2 + 1) * 2 = 6 bytes as
	// UTF-16 and 3 as narrow text.
	size_t size = (static_cast<size_t> (text.length ()) + 1) * (wide ? sizeof (char16) : 1);
	const void* bytes = wide ? static_cast<const void*> (text.text16 ()) : static_cast<const void*> (text.text8 ());
	if (!bytes)
		return false;
	block = newBlock (bytes, size);
	return block != nullptr;
}

// Builds a DROPFILES block: the 20-byte header, each full path with its terminator, then one more
// terminator that ends the list. A single path "C:\a" takes 20 + 5 * 2 + 2 = 32 bytes.
HGLOBAL dropFilesBlock (IDataSource* source)
{
	FMemoryStream stream;
	const uint32 head[5] = {20, 0, 0, 0, 1};  // file list offset, point, not non-client, wide
	stream.writeRaw (head, sizeof (head));
	int32 count = source->countFiles ();
	for (int32 i = 0; i < count; i++)
	{
		FPath* path = source->getFile (i);
		// A file without a path is left out. An empty string in its place would read as the end of
		// the list.
		if (!path)
			continue;
		String full;
		path->getFullPath (full);
		full.makeWide ();
		stream.writeRaw (full.text16 (), (full.length () + 1) * static_cast<int64> (sizeof (char16)));
	}
	const char16 end = 0;
	stream.writeRaw (&end, sizeof (end));
	return newBlock (stream.getData (), static_cast<size_t> (stream.getSize ()));
}

// Lets the bitmap save itself as a BMP file in memory and cuts off the file header, so a 70-byte
// file gives a 56-byte block. The file type has to be set before save, as it tells the bitmap
// which format to write.
HGLOBAL dibBlock (UBitmap* bitmap)
{
	FMemoryStream stream;
	FFileType bmp;
	bmp.setDosType (u"BMP");
	stream.setFileType (bmp);
	if (!bitmap->save (&stream) || stream.getSize () <= kBmpFileHeaderSize)
		return nullptr;
	// The size check above guarantees that these two signature bytes exist. It also rules out an
	// empty block.
	const auto* bytes = static_cast<const uint8*> (stream.getData ());
	if (bytes[0] != 'B' || bytes[1] != 'M')
		return nullptr;
	return newBlock (bytes + kBmpFileHeaderSize, static_cast<size_t> (stream.getSize () - kBmpFileHeaderSize));
}

} // namespace

//------------------------------------------------------------------------------
// ZlmrDataObject

ZlmrDataObject::ZlmrDataObject (IDataSource* source) : source (source)
{
	if (source)
		source->addRef ();
}

ZlmrDataObject::ZlmrDataObject (const ZlmrDataObject& other) :
    CmObject (), IDataObject (), source (other.source), dragImage (other.dragImage),
    dragImageOffset (other.dragImageOffset)
{
	// The copy shares the image as it is; its alpha was already scaled in setDragImage and is not
	// scaled again.
	if (source)
		source->addRef ();
	if (dragImage)
		dragImage->addRef ();
}

ZlmrDataObject::~ZlmrDataObject ()
{
	if (dragImage)
		dragImage->release ();
	if (source)
		source->release ();
}

CmObject* ZlmrDataObject::clone ()
{
	return new (std::nothrow) ZlmrDataObject (*this);
}

void ZlmrDataObject::setDragImage (UBitmap* image, const Point* offset)
{
	if (dragImage)
		dragImage->release ();
	dragImage = image;
	if (dragImage)
	{
		dragImage->addRef ();
		dragImage->scaleAlpha (0.8);
	}
	dragImageOffset = offset ? *offset : Point ();
}

UINT ZlmrDataObject::getRtfFormat ()
{
	// If registration fails the value stays 0 for the rest of the process, so callers have to test
	// for 0 before they use it as a format.
	static const UINT format = RegisterClipboardFormatW (asWCHAR (u"Rich Text Format"));
	return format;
}

HRESULT ZlmrDataObject::QueryInterface (REFIID queried, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (IsEqualIID (queried, IID_IDataObject) || IsEqualIID (queried, IID_IUnknown))
	{
		*object = static_cast<IDataObject*> (this);
		AddRef ();
		return S_OK;
	}
	if (IsEqualIID (queried, iid))
	{
		*object = this;
		// The pointer stored is that of the ZlmrDataObject, not of its IDataObject part, so the
		// caller has to cast it back to exactly this class.
		AddRef ();
		return S_OK;
	}
	// An IID's bytes in memory are the identifier in stored byte order.
	const auto* bytes = reinterpret_cast<const uint8*> (&queried);
	// With a source its answer is final: FObject is not asked even when the source refuses.
	if (source)
		return source->queryInterface (bytes, object);
	return FObject::queryInterface (bytes, object);
}

// COM and the framework share one count, so a reference taken through either side can be given
// back through the other.
ULONG ZlmrDataObject::AddRef ()
{
	return addRef ();
}

ULONG ZlmrDataObject::Release ()
{
	return release ();
}

HRESULT ZlmrDataObject::GetData (FORMATETC* format, STGMEDIUM* medium)
{
	if (!source)
		return E_UNEXPECTED;
	if (!format || !medium)
		return E_INVALIDARG;
	// Cleared first, so that a failed call leaves the consumer a medium with nothing to free. The
	// null pUnkForRelease also means that the consumer frees the block itself, through
	// ReleaseStgMedium.
	medium->tymed = TYMED_NULL;
	medium->hGlobal = nullptr;
	medium->pUnkForRelease = nullptr;

	HGLOBAL block = nullptr;
	const UINT id = format->cfFormat;
	if (id == CF_TEXT || id == CF_UNICODETEXT)
	{
		String text;
		if (source->getText (text))
			textBlock (text, id == CF_UNICODETEXT, block);
	}
	else if (id == getRtfFormat () && id != 0)
	{
		String text;
		// Rich text goes out as narrow text, since RTF is a byte format.
		if (source->getRtf (text))
			textBlock (text, false, block);
	}
	else if (id == CF_HDROP)
	{
		if (source->hasFiles ())
			block = dropFilesBlock (source);
	}
	else if (id == CF_DIB)
	{
		if (UBitmap* bitmap = source->getBitmap ())
			block = dibBlock (bitmap);
	}
	// An unknown format, data the source does not have and a failed conversion or allocation all
	// end here.
	if (!block)
		return E_UNEXPECTED;
	medium->tymed = TYMED_HGLOBAL;
	medium->hGlobal = block;
	return S_OK;
}

HRESULT ZlmrDataObject::GetDataHere (FORMATETC*, STGMEDIUM*)
{
	return E_NOTIMPL;
}

HRESULT ZlmrDataObject::QueryGetData (FORMATETC* format)
{
	if (!source || !format)
		return DV_E_FORMATETC;
	// Asks only whether the source has the data and renders nothing, so GetData can still fail for
	// a format accepted here.
	const UINT id = format->cfFormat;
	bool offered = false;
	if (id == CF_TEXT || id == CF_UNICODETEXT)
		offered = source->hasText ();
	else if (id == getRtfFormat () && id != 0)
		offered = source->hasRtf ();
	else if (id == CF_HDROP)
		offered = source->hasFiles ();
	else if (id == CF_DIB)
		offered = source->hasBitmap ();
	return offered ? S_OK : DV_E_FORMATETC;
}

HRESULT ZlmrDataObject::GetCanonicalFormatEtc (FORMATETC*, FORMATETC*)
{
	return E_NOTIMPL;
}

HRESULT ZlmrDataObject::SetData (FORMATETC*, STGMEDIUM*, BOOL)
{
	return E_NOTIMPL;
}

HRESULT ZlmrDataObject::EnumFormatEtc (DWORD, IEnumFORMATETC** formats)
{
	if (!formats)
		return E_POINTER;
	// Without a source the consumer gets an empty list, not an error.
	auto* list = new (std::nothrow) OleFormatEnumerator (source);
	*formats = list;
	return list ? S_OK : STG_E_UNKNOWN;
}

HRESULT ZlmrDataObject::DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*)
{
	return E_NOTIMPL;
}

HRESULT ZlmrDataObject::DUnadvise (DWORD)
{
	return E_NOTIMPL;
}

HRESULT ZlmrDataObject::EnumDAdvise (IEnumSTATDATA**)
{
	return E_NOTIMPL;
}

//------------------------------------------------------------------------------
// OleFormatEnumerator

OleFormatEnumerator::OleFormatEnumerator (IDataSource* source) : source (source)
{
	if (!source)
		return;
	source->addRef ();
	if (source->hasText ())
	{
		// One text is offered twice, as GetData can render it both narrow and wide.
		formats.push_back (CF_TEXT);
		formats.push_back (CF_UNICODETEXT);
	}
	if (source->hasFiles ())
		formats.push_back (CF_HDROP);
	// An unregistered format has id 0 and must not enter the list.
	if (source->hasRtf () && ZlmrDataObject::getRtfFormat ())
		formats.push_back (ZlmrDataObject::getRtfFormat ());
	if (source->hasBitmap ())
		formats.push_back (CF_DIB);
}

OleFormatEnumerator::~OleFormatEnumerator ()
{
	if (source)
		source->release ();
}

HRESULT OleFormatEnumerator::QueryInterface (REFIID queried, void** object)
{
	if (!object)
		return E_POINTER;
	*object = nullptr;
	if (IsEqualIID (queried, IID_IEnumFORMATETC) || IsEqualIID (queried, IID_IUnknown))
	{
		*object = static_cast<IEnumFORMATETC*> (this);
		AddRef ();
		return S_OK;
	}
	return FObject::queryInterface (reinterpret_cast<const uint8*> (&queried), object);
}

ULONG OleFormatEnumerator::AddRef ()
{
	return addRef ();
}

ULONG OleFormatEnumerator::Release ()
{
	return release ();
}

HRESULT OleFormatEnumerator::Next (ULONG count, FORMATETC* entries, ULONG* fetched)
{
	ULONG filled = 0;
	// Stops at whichever comes first, the request or the end of the list. With five formats and
	// position 3, a request for four fills two entries, moves position to 5 and returns S_FALSE.
	// Without an array nothing is filled and position stays.
	while (entries && filled < count && position < formats.size ())
		entries[filled++] = {static_cast<CLIPFORMAT> (formats[position++]), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
	if (fetched)
		*fetched = filled;
	return filled == count ? S_OK : S_FALSE;
}

HRESULT OleFormatEnumerator::Skip (ULONG count)
{
	const auto total = static_cast<uint32> (formats.size ());
	// position never exceeds total, so the subtraction cannot wrap, while position + count could
	// for a huge count. With total 5 and position 3, skipping two succeeds and skipping three
	// stops at 5 with S_FALSE.
	if (count > total - position)
	{
		position = total;
		return S_FALSE;
	}
	position += count;
	return S_OK;
}

HRESULT OleFormatEnumerator::Reset ()
{
	position = 0;
	return S_OK;
}

HRESULT OleFormatEnumerator::Clone (IEnumFORMATETC** copy)
{
	if (!copy)
		return E_POINTER;
	auto* list = new (std::nothrow) OleFormatEnumerator (source);
	*copy = list;
	return list ? S_OK : E_OUTOFMEMORY;
}
