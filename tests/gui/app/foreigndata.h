#pragma once
// A data object of another program: fixed formats with their bytes, each
// handed out in a new movable block; it does not answer the program's
// IDataSource. Also the blocks such programs put there.

#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

class ForeignData final: public IDataObject
{
public:
	struct Entry
	{
		UINT format;
		std::vector<uint8_t> bytes;
	};
	explicit ForeignData (std::vector<Entry> entries) : entries (std::move (entries)) {}

	HRESULT QueryInterface (REFIID iid, void** object) override
	{
		if (IsEqualIID (iid, IID_IUnknown) || IsEqualIID (iid, IID_IDataObject))
		{
			*object = static_cast<IDataObject*> (this);
			AddRef ();
			return S_OK;
		}
		*object = nullptr;
		return E_NOINTERFACE;
	}
	ULONG AddRef () override { return ++references; }
	ULONG Release () override
	{
		int left = --references;
		if (left == 0)
			delete this;
		return left;
	}
	HRESULT GetData (FORMATETC* format, STGMEDIUM* medium) override
	{
		for (const Entry& e : entries)
			if (e.format == format->cfFormat)
			{
				HGLOBAL block = GlobalAlloc (GMEM_MOVEABLE, e.bytes.size ());
				if (!e.bytes.empty ())
				{
					std::memcpy (GlobalLock (block), e.bytes.data (), e.bytes.size ());
					GlobalUnlock (block);
				}
				blocks.push_back (block);
				*medium = {};
				medium->tymed = TYMED_HGLOBAL;
				medium->hGlobal = block;
				return S_OK;
			}
		return DV_E_FORMATETC;
	}
	HRESULT GetDataHere (FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
	HRESULT QueryGetData (FORMATETC* format) override
	{
		for (const Entry& e : entries)
			if (e.format == format->cfFormat)
				return S_OK;
		return DV_E_FORMATETC;
	}
	HRESULT GetCanonicalFormatEtc (FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
	HRESULT SetData (FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
	HRESULT EnumFormatEtc (DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
	HRESULT DAdvise (FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
	HRESULT DUnadvise (DWORD) override { return E_NOTIMPL; }
	HRESULT EnumDAdvise (IEnumSTATDATA**) override { return E_NOTIMPL; }

	// How many of the blocks handed out are still allocated.
	int blocksLeft () const
	{
		int left = 0;
		for (HGLOBAL block : blocks)
			left += GlobalSize (block) != 0 ? 1 : 0;
		return left;
	}

	std::atomic<int> references {1};
	std::vector<Entry> entries;
	std::vector<HGLOBAL> blocks;
};

inline std::vector<uint8_t> bytesOf (const void* data, size_t size)
{
	const auto* p = static_cast<const uint8_t*> (data);
	return std::vector<uint8_t> (p, p + size);
}

// The text with its terminator, as UTF-16.
inline std::vector<uint8_t> wideBlock (const std::u16string& text)
{
	return bytesOf (text.c_str (), (text.size () + 1) * sizeof (char16_t));
}

// A CF_HDROP block: the head, each path with its zero and one more zero.
inline std::vector<uint8_t> dropBlock (const std::vector<std::u16string>& paths)
{
	const uint32_t head[5] = {20, 0, 0, 0, 1};
	std::vector<uint8_t> bytes = bytesOf (head, sizeof (head));
	for (const std::u16string& path : paths)
	{
		std::vector<uint8_t> wide = wideBlock (path);
		bytes.insert (bytes.end (), wide.begin (), wide.end ());
	}
	bytes.insert (bytes.end (), {0, 0});
	return bytes;
}
