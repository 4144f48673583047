#pragma once
// The stand-in's WIC bitmaps, shared with the Direct2D render targets that
// draw into them.

#include "wincodec.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace winposix::wic {

// A counted COM object of one interface (and those it extends).
template <class Interface>
class ComObject: public Interface
{
public:
	virtual ~ComObject () = default;
	ULONG AddRef () override { return ++refs; }
	ULONG Release () override
	{
		ULONG left = --refs;
		if (left == 0)
			delete this;
		return left;
	}

protected:
	// Answers IUnknown and the given identifiers with this object.
	HRESULT answer (REFIID iid, void** object, std::initializer_list<const IID*> ids)
	{
		if (!object)
			return E_POINTER;
		*object = nullptr;
		bool known = IsEqualIID (iid, IID_IUnknown);
		for (const IID* id : ids)
			known = known || IsEqualIID (iid, *id);
		if (!known)
			return E_NOINTERFACE;
		AddRef ();
		*object = static_cast<Interface*> (this);
		return S_OK;
	}

private:
	std::atomic<ULONG> refs {1};
};

// 32 bits a pixel in one of the three formats, rows top-down, no padding.
class Bitmap: public ComObject<IWICBitmap>
{
public:
	Bitmap (UINT width, UINT height, const GUID& format);

	HRESULT QueryInterface (REFIID iid, void** object) override;
	HRESULT GetSize (UINT* width, UINT* height) override;
	HRESULT GetPixelFormat (WICPixelFormatGUID* format) override;
	HRESULT GetResolution (double* dpiX, double* dpiY) override;
	HRESULT CopyPixels (const WICRect* rect, UINT stride, UINT size, BYTE* buffer) override;
	HRESULT Lock (const WICRect* rect, DWORD flags, IWICBitmapLock** lock) override;

	UINT width;
	UINT height;
	GUID format;
	std::vector<uint8_t> pixels;
};

bool isSupportedFormat (const GUID& format);
// The stand-in's bitmap behind a source, or null.
Bitmap* bitmapOf (IWICBitmapSource* source);
// Copies the rectangle of pixels (whole source for null) into a buffer.
HRESULT copyPixels (UINT width, UINT height, const uint8_t* pixels, const WICRect* rect, UINT stride, UINT size,
                    BYTE* buffer);

// CoCreateInstance's answer for CLSID_WICImagingFactory.
HRESULT createFactory (REFIID iid, void** object);

} // namespace winposix::wic
