/*
 * Presents the formats of an OLE data object as text, rich text, files and a bitmap. The has
 * methods ask only whether a format is offered, while the get and count methods fetch the block,
 * copy what they need and give the medium back. Paths and bitmap are cached in the object after a
 * successful read; text is fetched anew on each call. Sizes and offsets come from another program,
 * so they are checked against the real block size before use.
 */
#include "gui/app/oleimportdatasource.h"

#include "base/fclassregistry.h"
#include "base/fmemorystream.h"
#include "base/fstring.h"
#include "base/fwidechar.h"
#include "gui/app/zlmrdataobject.h"
#include "gui/draw/ubitmap.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <cstring>
#include <new>
#include <vector>

MetaClass OleImportDataSource::metaClass ("OleImportDataSource", nullptr, nullptr, &CmObject::metaClass);

namespace {

// Asks for the whole content (index -1) in a global memory block, the one medium that the readers
// here handle.
FORMATETC request (UINT format)
{
	return {static_cast<CLIPFORMAT> (format), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
}

uint32 readLE32 (const uint8* p)
{
	// The bytes 28 00 00 00 (hexadecimal) give 40. The cast of the last byte keeps a value of 0x80
	// or more from being shifted into the sign bit of an int.
	return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32> (p[3]) << 24;
}

// A CF_DIB block (information header, colour table, pixels) as a BMP file:
// the 14-byte file header that the block goes without, then the block.
std::vector<uint8> bmpFileOf (const uint8* dib, size_t size)
{
	constexpr size_t kFileHeader = 14;
	std::vector<uint8> file;
	// 12 bytes is the smallest header handled here. An empty result means that the block cannot be
	// used.
	if (size < 12)
		return file;
	const uint32 headerSize = readLE32 (dib);
	uint32 colors = 0;
	if (headerSize == 12)
	{
		// The 12-byte header goes with colour entries of 3 bytes: 8 bits per pixel give 256 * 3 =
		// 768 bytes.
		const uint16 bits = static_cast<uint16> (dib[10] | dib[11] << 8);
		colors = bits <= 8 ? (1u << bits) * 3 : 0;
	}
	else if (headerSize >= 40 && size >= 40)
	{
		const uint16 bits = static_cast<uint16> (dib[14] | dib[15] << 8);
		const uint32 compression = readLE32 (dib + 16);
		const uint32 used = readLE32 (dib + 32);
		// An explicit count of up to 256 entries wins; otherwise the bit depth decides. With 8
		// bits and a count of 0 the table has 256 * 4 = 1024 bytes, so the pixels start at 14 + 40
		// + 1024 = 1078.
		if (used && used <= 256)
			colors = used * 4;
		else if (bits <= 8)
			colors = (1u << bits) * 4;
		// Larger headers contain the masks themselves, so the 12 bytes are added only for the
		// 40-byte one.
		if (compression == 3 && headerSize == 40)  // the three masks follow the header
			colors += 12;
	}
	else
		return file;
	// Computed in 64 bits, because a huge header size from the block could wrap around in 32 bits
	// and pass the test below.
	const uint64 offset = kFileHeader + static_cast<uint64> (headerSize) + colors;
	const uint64 total = kFileHeader + size;
	// The pixels must not start beyond the end, and the total must fit the int32 length that
	// getBitmap gives to the stream.
	if (offset > total || total > 0x7FFFFFFFu)
		return file;
	file.resize (kFileHeader);
	file[0] = 'B';
	file[1] = 'M';
	// Writes the file size at byte 2 and the pixel offset at byte 10, lowest byte first. The
	// reserved bytes 6 to 9 keep the zeros from resize.
	for (int i = 0; i < 4; i++)
	{
		file[2 + i] = static_cast<uint8> (total >> (8 * i));
		file[10 + i] = static_cast<uint8> (offset >> (8 * i));
	}
	file.insert (file.end (), dib, dib + size);
	return file;
}

} // namespace

OleImportDataSource::OleImportDataSource (IDataObject* dataObject) : dataObject (dataObject)
{
	if (dataObject)
		dataObject->AddRef ();
	paths.ownership = 1;
}

OleImportDataSource::~OleImportDataSource ()
{
	if (dataObject)
		dataObject->Release ();
	if (bitmap)
		bitmap->release ();
}

tresult OleImportDataSource::queryInterface (const uint8* queried, void** obj)
{
	if (obj && IDataSource::iid == queried)
	{
		// The caller receives a counted reference. The cast matters because IDataSource is the
		// second base, whose pointer may differ from that of the object.
		addRef ();
		*obj = static_cast<IDataSource*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (queried, obj);
}

uint32 OleImportDataSource::addRef ()
{
	return CmObject::addRef ();
}

uint32 OleImportDataSource::release ()
{
	return CmObject::release ();
}

CmObject* OleImportDataSource::clone ()
{
	return new (std::nothrow) OleImportDataSource (dataObject);
}

void OleImportDataSource::setDataObject (IDataObject* object)
{
	if (dataObject)
		dataObject->Release ();
	dataObject = object;
}

bool OleImportDataSource::offers (UINT format)
{
	// Queries the format without transferring data. Format 0 counts as not offered.
	FORMATETC asked = request (format);
	return dataObject && format && dataObject->QueryGetData (&asked) == S_OK;
}

bool OleImportDataSource::readText (UINT format, bool wide, String& text)
{
	if (!dataObject || !format)
		return false;
	FORMATETC asked = request (format);
	STGMEDIUM medium {};
	if (dataObject->GetData (&asked, &medium) != S_OK)
		return false;
	// Stays false when the medium is of another kind or cannot be locked; text is then left as it
	// was.
	bool read = false;
	if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
	{
		const SIZE_T size = GlobalSize (medium.hGlobal);
		if (const void* memory = GlobalLock (medium.hGlobal))
		{
			// Another program's block: at most its size, whole units, up to
			// the first zero inside.
			if (wide)
			{
				// The division drops an odd last byte: a block of 7 bytes gives 3 units. The extra
				// element keeps the buffer from being empty when there are none.
				const size_t units = size / sizeof (char16);
				std::vector<char16> chars (units + 1);
				std::memcpy (chars.data (), memory, units * sizeof (char16));
				size_t length = 0;
				while (length < units && chars[length])
					length++;
				text.assign (chars.data (), static_cast<int32> (length), false);
			}
			else
			{
				const auto* chars = static_cast<const char8*> (memory);
				// GlobalSize may exceed the text's length, so the end is searched for, and a block
				// without a zero ends at its size.
				size_t length = 0;
				while (length < size && chars[length])
					length++;
				text.assign (chars, static_cast<int32> (length), false);
			}
			GlobalUnlock (medium.hGlobal);
			read = true;
		}
	}
	// Due after each successful GetData, whether or not the block could be read.
	ReleaseStgMedium (&medium);
	return read;
}

void OleImportDataSource::readPaths ()
{
	// Only a list with entries counts as read; after an empty result the data object is asked
	// again next time.
	if (!paths.isEmpty () || !dataObject)
		return;
	FORMATETC asked = request (CF_HDROP);
	STGMEDIUM medium {};
	if (dataObject->GetData (&asked, &medium) != S_OK)
		return;
	if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
	{
		// The memory handle is itself the HDROP. It belongs to the medium, so ReleaseStgMedium
		// frees it and DragFinish is not called.
		auto drop = reinterpret_cast<HDROP> (medium.hGlobal);
		const UINT count = DragQueryFileW (drop, 0xFFFFFFFF, nullptr, 0);
		for (UINT i = 0; i < count; i++)
		{
			// Each path whole, however long: a cut one may name another file.
			const UINT length = DragQueryFileW (drop, i, nullptr, 0);
			if (length == 0)
				continue;
			// The reported length leaves out the closing zero, hence the extra element here and in
			// the size passed below.
			std::vector<char16> text (length + 1);
			if (DragQueryFileW (drop, i, asWCHAR (text.data ()), length + 1) != length)
				continue;
			const DWORD attributes = GetFileAttributesW (asWCHAR (text.data ()));
			// A path whose attributes cannot be read is treated as a file.
			const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
			auto* path = new (std::nothrow) FNPath (folder ? FPath::kFolder : FPath::kFile);
			if (!path)
				continue;
			path->setNativePath (text.data ());
			if (nativeFileSystem)
				nativeFileSystem->resolveShellLink (*path);
			paths.add (path);
		}
	}
	ReleaseStgMedium (&medium);
}

// The three object methods answer with fixed values and never touch the data object.
bool OleImportDataSource::hasObjects () { return false; }
int32 OleImportDataSource::countObjects () { return 0; }
CmObject* OleImportDataSource::getObject (int32) { return nullptr; }

bool OleImportDataSource::hasText ()
{
	return offers (CF_TEXT) || offers (CF_UNICODETEXT);
}

bool OleImportDataSource::getText (String& text)
{
	// The narrow text is tried also when Unicode text is offered but cannot be read.
	return readText (CF_UNICODETEXT, true, text) || readText (CF_TEXT, false, text);
}

bool OleImportDataSource::hasRtf ()
{
	return offers (ZlmrDataObject::getRtfFormat ());
}

bool OleImportDataSource::getRtf (String& text)
{
	return readText (ZlmrDataObject::getRtfFormat (), false, text);
}

bool OleImportDataSource::hasFiles ()
{
	// Paths already read answer the question without asking the data object.
	return !paths.isEmpty () || offers (CF_HDROP);
}

int32 OleImportDataSource::countFiles ()
{
	readPaths ();
	return paths.getCount ();
}

FPath* OleImportDataSource::getFile (int32 index)
{
	readPaths ();
	return FPath::cast (paths.at (index));
}

bool OleImportDataSource::hasBitmap ()
{
	return bitmap || offers (CF_DIB);
}

// The bitmap stays owned by this source, which releases it in its destructor; no reference is
// added for the caller. A failed read is not remembered, so the next call tries again.
UBitmap* OleImportDataSource::getBitmap ()
{
	if (bitmap || !dataObject)
		return bitmap;
	FORMATETC asked = request (CF_DIB);
	STGMEDIUM medium {};
	if (dataObject->GetData (&asked, &medium) != S_OK)
		return nullptr;
	if (medium.tymed == TYMED_HGLOBAL && medium.hGlobal)
	{
		const SIZE_T size = GlobalSize (medium.hGlobal);
		const void* memory = size >= 1 ? GlobalLock (medium.hGlobal) : nullptr;
		if (memory)
		{
			std::vector<uint8> file = bmpFileOf (static_cast<const uint8*> (memory), size);
			// The vector holds a copy of the block, so the memory can be unlocked before the
			// bitmap is decoded.
			GlobalUnlock (medium.hGlobal);
			if (!file.empty ())
			{
				FMemoryStream stream (file.data (), static_cast<int32> (file.size ()));
				auto* made = new (std::nothrow) UBitmap (&stream);
				// Only a valid bitmap is kept, since hasBitmap takes any stored one as proof that
				// there is an image.
				if (made && made->isValid ())
					bitmap = made;
				else if (made)
					made->release ();
			}
		}
	}
	ReleaseStgMedium (&medium);
	return bitmap;
}
