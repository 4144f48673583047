#pragma once
// ZlmrDataObject: the program's data (an IDataSource) as an OLE data object,
// for a drag and for the clipboard, with the image shown while dragging; and
// OleFormatEnumerator, the list of formats it offers.
//
// Formats, in the order offered: CF_TEXT and CF_UNICODETEXT (the text),
// CF_HDROP (the files), "Rich Text Format" (the rich text), CF_DIB (the
// bitmap), each in a movable HGLOBAL.

#include "base/fgeometry.h"
#include "collect/cmobject.h"

#include <windows.h>

#include <vector>

class IDataSource;
class UBitmap;

// Lives as long as OLE or the clipboard holds it. GUI thread only.
class ZlmrDataObject: public CmObject, public IDataObject
{
public:
	DECLARE_CMCLASS (ZlmrDataObject, CmObject)

	// Keeps the source with a reference of its own.
	explicit ZlmrDataObject (IDataSource* source);
	// Shares the source and the image with references of its own.
	ZlmrDataObject (const ZlmrDataObject& other);
	~ZlmrDataObject () override;

	ZlmrDataObject& operator= (const ZlmrDataObject&) = delete;

	CmObject* clone () override;

	// Keeps the image with a reference and multiplies the alpha of each of
	// its pixels by 0.8 (the image itself changes); the offset of the image
	// from the mouse, (0, 0) without one.
	void setDragImage (UBitmap* image, const Point* offset = nullptr);
	IDataSource* getSource () const { return source; }
	UBitmap* getDragImage () const { return dragImage; }
	Point getDragImageOffset () const { return dragImageOffset; }

	// IUnknown: IDataObject (also for IID_IUnknown), the object itself for
	// the identifier below, everything else as the source answers it
	// (IDataSource for the program's own data), without a source as FObject.
	HRESULT QueryInterface (REFIID iid, void** object) override;
	ULONG AddRef () override;
	ULONG Release () override;

	// IDataObject. The format's aspect, target device, index and medium type
	// are not looked at.
	HRESULT GetData (FORMATETC* format, STGMEDIUM* medium) override;
	HRESULT GetDataHere (FORMATETC* format, STGMEDIUM* medium) override;
	HRESULT QueryGetData (FORMATETC* format) override;
	HRESULT GetCanonicalFormatEtc (FORMATETC* format, FORMATETC* canonical) override;
	HRESULT SetData (FORMATETC* format, STGMEDIUM* medium, BOOL release) override;
	HRESULT EnumFormatEtc (DWORD direction, IEnumFORMATETC** formats) override;
	HRESULT DAdvise (FORMATETC* format, DWORD flags, IAdviseSink* sink, DWORD* connection) override;
	HRESULT DUnadvise (DWORD connection) override;
	HRESULT EnumDAdvise (IEnumSTATDATA** advises) override;

	// The program recognises its own data objects by this identifier.
	static const IID iid;

	// The id of "Rich Text Format", registered once per process.
	static UINT getRtfFormat ();

private:
	IDataSource* source;
	UBitmap* dragImage = nullptr;
	Point dragImageOffset;
};

// The formats a data source offers, fixed when the enumerator is made.
class OleFormatEnumerator: public CmObject, public IEnumFORMATETC
{
public:
	DECLARE_CMCLASS (OleFormatEnumerator, CmObject)

	// Keeps the source with a reference of its own.
	explicit OleFormatEnumerator (IDataSource* source);
	~OleFormatEnumerator () override;

	OleFormatEnumerator (const OleFormatEnumerator&) = delete;
	OleFormatEnumerator& operator= (const OleFormatEnumerator&) = delete;

	// IUnknown: IEnumFORMATETC (also for IID_IUnknown), otherwise as FObject.
	HRESULT QueryInterface (REFIID iid, void** object) override;
	ULONG AddRef () override;
	ULONG Release () override;

	// Each entry {format, no target device, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}.
	HRESULT Next (ULONG count, FORMATETC* formats, ULONG* fetched) override;
	HRESULT Skip (ULONG count) override;
	HRESULT Reset () override;
	// A new enumerator over the same source, from the start.
	HRESULT Clone (IEnumFORMATETC** copy) override;

private:
	uint32 position = 0;
	IDataSource* source;
	std::vector<uint32> formats;
};
