/*
 * Stands in for the platform's bitmap services so that tests can inspect pixels, draws and filter
 * parameters. BitmapFactory is the entry point: it hands out its bitmap and filter factories and
 * makes devices for memory bitmaps. Bitmaps travel as IPlatformBitmap pointers, and asMemory turns
 * them back where pixels are needed. The factories, the offscreen log and the filter runs are
 * members of the factory, so it must outlive the devices and filters that write to them.
 */
#pragma once
// A bitmap engine for the bitmap tests, on top of the recording engine: bitmaps
// with pixels in memory (blue, green, red, alpha), a bitmap factory, devices on
// bitmaps that copy unscaled drawings with their alpha, and filters that log
// their parameters and answer a new bitmap (of "destinationSize" for
// "PNMScale", else of the input's size and pixels).

#include "base/fstream.h"
#include "base/ftaggedvalue.h"
#include "base/tcontainer.h"
#include "gui/draw/ibitmapfilter.h"
#include "gui/draw/vector.h"
#include "recordingdevice.h"

#include <atomic>
#include <cstring>
#include <map>
#include <set>

namespace testing_draw {

class MemoryBitmap;

// Gives direct access to a bitmap's pixels without a copy, so a write through a row address
// changes the bitmap at once. Its methods are defined below MemoryBitmap because they need the
// complete type.
class MemoryAccessor: public RecordingObject<IBitmapAccessor>
{
public:
	MemoryAccessor (MemoryBitmap* bitmap, uint32 mode);
	~MemoryAccessor () override;

	int32 getPixelFormat () override { return kPixelBGRA; }
	int32 getRowBytes () override;
	void* getRowAddress (int32 y) override;

	MemoryBitmap* bitmap;
};

class MemoryBitmap: public FObject, public IPlatformBitmap, public IPlatformBitmapOptions
{
public:
	// Pixels start as 0, fully transparent black. The product is computed in int32, so it must fit
	// there and not be negative.
	MemoryBitmap (int32 width, int32 height) : width (width), height (height), pixels (size_t (width * height), 0)
	{
		alive++;
	}
	~MemoryBitmap () override { alive--; }

	// Each interface is a separate base at its own address, so the pointer is cast to the one
	// asked for before it is stored through void. The caller receives a counted reference.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IPlatformBitmap::iid == iid)
		{
			addRef ();
			*obj = static_cast<IPlatformBitmap*> (this);
			return kResultOk;
		}
		if (IPlatformBitmapOptions::iid == iid)
		{
			addRef ();
			*obj = static_cast<IPlatformBitmapOptions*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// The interface bases declare their own counting methods; overriding them here sends all calls
	// to the single count of FObject.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	double* getSize (double size[2]) override
	{
		size[0] = width;
		size[1] = height;
		return size;
	}
	// The mode is recorded for the test but restricts nothing: the accessor ignores it. The caller
	// owns the new accessor.
	IBitmapAccessor* openAccessor (uint32 mode) override
	{
		accessModes.push_back (mode);
		return new MemoryAccessor (this, mode);
	}
	tresult setOptions (uint32 value) override
	{
		options = value;
		return kResultOk;
	}

	// 0xAARRGGBB; in memory blue, green, red, alpha on a little-endian machine.
	uint32& at (int32 x, int32 y) { return pixels[size_t (y * width + x)]; }
	void fill (uint32 argb) { std::fill (pixels.begin (), pixels.end (), argb); }

	int32 width;
	int32 height;
	std::vector<uint32> pixels;
	uint32 options = 0;
	std::vector<uint32> accessModes;
	// Filters make bitmaps on worker threads (the parallel colour transforms).
	static inline std::atomic<int32> alive = 0;
};

inline MemoryAccessor::MemoryAccessor (MemoryBitmap* bitmap, uint32) : bitmap (bitmap)
{
	// Keeps the pixels in place while the accessor is open, even if the bitmap's other holders let
	// go.
	bitmap->addRef ();
}
inline MemoryAccessor::~MemoryAccessor ()
{
	bitmap->release ();
}
inline int32 MemoryAccessor::getRowBytes ()
{
	// Four bytes a pixel with no padding, so a row of 8 pixels takes 32 bytes.
	return bitmap->width * 4;
}
inline void* MemoryAccessor::getRowAddress (int32 y)
{
	// A row outside the bitmap gives null. With a width of 8, row 2 starts at pixel 16.
	return y >= 0 && y < bitmap->height ? &bitmap->pixels[size_t (y * bitmap->width)] : nullptr;
}

// The memory bitmap behind a platform bitmap of this engine, or null.
inline MemoryBitmap* asMemory (IPlatformBitmap* bitmap)
{
	// Null and bitmaps of another class both give null. No reference is added.
	return dynamic_cast<MemoryBitmap*> (bitmap);
}

// Logs bitmap draws with their numbers (source or destination, then alpha)
// and the bitmap drawn; on a target bitmap it also copies unscaled draws,
// alpha multiplied by the draw's alpha.
class BitmapDevice: public RecordingEngineDevice
{
public:
	// Without a target the device only logs; without a sink it logs into its own log. The target
	// is referenced, but the sink is a plain pointer and must outlive the device.
	explicit BitmapDevice (MemoryBitmap* target = nullptr, EngineLog* sink = nullptr) : target (target), sink (sink)
	{
		if (target)
			target->addRef ();
	}
	~BitmapDevice () override
	{
		if (target)
			target->release ();
	}

	tresult drawBitmap (IPlatformBitmap* bitmap, const double* s, const double* d, double alpha) override
	{
		out ().push_back ({"drawBitmap", {s[0], s[1], s[2], s[3], d[0], d[1], alpha}});
		// Stored without a reference, so the entries serve for comparing addresses and may outlive
		// their bitmaps.
		drawn.push_back (bitmap);
		MemoryBitmap* source = asMemory (bitmap);
		// The source rectangle is x, y, width and height, cut to whole pixels: a height of 2.9
		// copies 2 rows.
		if (target && source)
			for (int32 y = 0; y < int32 (s[3]); y++)
				for (int32 x = 0; x < int32 (s[2]); x++)
				{
					const int32 tx = int32 (d[0]) + x, ty = int32 (d[1]) + y;
					// Clips the destination alone. The source rectangle must lie inside the source
					// bitmap, since at does no range check.
					if (tx < 0 || ty < 0 || tx >= target->width || ty >= target->height)
						continue;
					const uint32 pixel = source->at (int32 (s[0]) + x, int32 (s[1]) + y);
					// The result is cut, not rounded: an alpha of 255 drawn at 0.5 gives 127. The
					// pixel then replaces the target's without blending, and its colour is not
					// multiplied.
					const uint32 a = uint32 ((pixel >> 24) * alpha);
					target->at (tx, ty) = (a << 24) | (pixel & 0xFFFFFF);
				}
		return kResultOk;
	}
	tresult drawBitmapScaled (IPlatformBitmap* bitmap, const double* d, double alpha) override
	{
		// Scaled draws are logged only; the target's pixels stay as they were.
		out ().push_back ({"drawBitmapScaled", {d[0], d[1], d[2], d[3], alpha}});
		drawn.push_back (bitmap);
		return kResultOk;
	}

	EngineLog& out () { return sink ? *sink : log; }

	MemoryBitmap* target;
	EngineLog* sink;
	std::vector<IPlatformBitmap*> drawn;
};

// One filter run: its name and the parameters set, numbers as doubles and
// vectors as their x and y.
struct FilterRun
{
	std::string name;
	std::map<std::string, std::vector<double>> parameters;
};

class LoggingFilter: public RecordingObject<IBitmapFilter>
{
public:
	// The index is taken before the push, so with two runs logged this filter writes to run 2. An
	// index stays right when the vector grows, where a pointer to the run would not.
	LoggingFilter (const char8* name, std::vector<FilterRun>& runs) : runs (runs), index (runs.size ())
	{
		runs.push_back ({name, {}});
	}
	~LoggingFilter () override
	{
		if (input)
			input->release ();
		if (output)
			output->release ();
	}

	int32 countParameters (bool) override { return 0; }
	const char8* getParameterName (int32, bool) override { return nullptr; }
	uint32 getParameterType (int32, bool) override { return 65535; }
	tresult setParameter (const char8* name, const TaggedValue* value) override
	{
		// The lookup creates the entry, so a bitmap parameter also appears in the run, with an
		// empty list of numbers.
		std::vector<double>& stored = runs[index].parameters[name];
		if (value->typeFlags () == TaggedValue::kObject)
		{
			IPlatformBitmap* bitmap = nullptr;
			IVector* vector = nullptr;
			FUnknown* object = value->asObject ();
			if (object && object->queryInterface (IPlatformBitmap::iid, reinterpret_cast<void**> (&bitmap)) == kResultOk)
			{
				if (input)
					input->release ();
				// The query already added a reference; the filter keeps it and gives it back in
				// its destructor or when another input is set.
				input = bitmap;
			}
			else if (object && object->queryInterface (IVector::iid, reinterpret_cast<void**> (&vector)) == kResultOk)
			{
				// The two numbers are copied, so the vector can be released at once.
				stored = {vector->getX (), vector->getY ()};
				vector->release ();
			}
		}
		else
			stored = {value->asNumber ()};
		return kResultOk;
	}
	// The parameter's name is ignored: whatever is asked for, the answer is the output bitmap. The
	// input must have been set before.
	tresult getParameter (const char8*, TaggedValue* value, bool) override
	{
		if (fail || !asMemory (input))
			return kResultFalse;
		MemoryBitmap* source = asMemory (input);
		const auto& run = runs[index];
		// The choice rests on this parameter, not on the filter's name. A given size makes a blank
		// bitmap, as nothing is really scaled; otherwise the input's pixels are copied.
		auto size = run.parameters.find ("destinationSize");
		if (size != run.parameters.end ())
			output = new MemoryBitmap (int32 (size->second[0]), int32 (size->second[1]));
		else
		{
			output = new MemoryBitmap (source->width, source->height);
			output->pixels = source->pixels;
		}
		value->assign (static_cast<IPlatformBitmap*> (output));
		return kResultOk;
	}

	std::vector<FilterRun>& runs;
	size_t index;
	IPlatformBitmap* input = nullptr;
	MemoryBitmap* output = nullptr;
	// Set by a test to make the filter refuse its result.
	bool fail = false;
};

class LoggingFilterFactory: public RecordingObject<IBitmapFilterFactory>
{
public:
	IBitmapFilter* createFilter (const char8* name) override
	{
		// A name listed as missing gives no filter and logs no run.
		if (missing.count (name))
			return nullptr;
		// Filters share the factory's list, so runs stand in the order of creation.
		return new LoggingFilter (name, runs);
	}
	int32 countFilters () override { return 0; }
	const char8* getFilterName (int32) override { return ""; }
	tresult registerFilter (BitmapFilterCreator, const char8*) override { return kResultFalse; }
	tresult unregisterFilter (const char8*) override { return kResultFalse; }

	std::vector<FilterRun> runs;
	std::set<std::string> missing;
};

// Writes "encoded WxH" for the bitmap it was given.
class TextEncoder: public RecordingObject<IImageEncoder>
{
public:
	tresult setEncoderOptions (FUnknown*) override { return kNotImplemented; }
	tresult setBitmap (IPlatformBitmap* bitmap, FUnknown* options) override
	{
		MemoryBitmap* memory = asMemory (bitmap);
		if (!memory)
			return kResultFalse;
		// The text is made here and the bitmap is not kept, so later changes to it do not matter.
		// An 8 x 8 bitmap gives "encoded 8x8".
		text = "encoded " + std::to_string (memory->width) + "x" + std::to_string (memory->height);
		givenOptions = options;
		return kResultOk;
	}
	// Writes what the last setBitmap prepared, 11 bytes for "encoded 8x8". A null stream is
	// refused.
	tresult writeTo (FStream* stream) override
	{
		int32 written = 0;
		return stream && stream->write (text.data (), int32 (text.size ()), &written) == kResultOk ? kResultOk : kResultFalse;
	}
	std::string text;
	FUnknown* givenOptions = nullptr;
};

class TextCodec: public RecordingObject<IImageCodec>
{
public:
	TextCodec (const char16* name, std::vector<std::u16string> extensions, bool decodes, bool encodes)
	: name (name), extensions (std::move (extensions)), decodes (decodes), encodes (encodes)
	{}
	const char16* getName () override { return name; }
	int32 countExtensions () override { return int32 (extensions.size ()); }
	// The index must be below countExtensions; there is no check. The text belongs to the codec
	// and lasts as long as it does.
	const char16* getExtension (int32 index) override { return extensions[size_t (index)].c_str (); }
	const char16* getContentType () override { return nullptr; }
	bool canDecode () override { return decodes; }
	bool canEncode () override { return encodes; }
	IImageEncoder* createEncoder () override { return encodes ? new TextEncoder : nullptr; }

	// Not copied, so it must point to text that outlives the codec, such as a literal.
	const char16* name;
	std::vector<std::u16string> extensions;
	bool decodes;
	bool encodes;
};

// Resources: every identifier in resources loads as an 8 x 8 bitmap.
class MemoryBitmapFactory: public RecordingObject<INativeBitmapFactory>
{
public:
	IPlatformBitmap* loadBitmapFromResource (HINSTANCE module, const char16* name) override
	{
		// The name is an integer carried in a pointer, as Windows resource identifiers are, and is
		// never read as text.
		const auto id = int32 (reinterpret_cast<uintptr_t> (name));
		// Logged before the check, so failed loads are counted as well.
		resourceLoads.push_back ({module, id});
		return resources.count (id) ? new MemoryBitmap (8, 8) : nullptr;
	}
	IPlatformBitmap* createBitmapFromIcon (HICON) override { return nullptr; }
	IPlatformBitmap* createBitmapFromHandle (HBITMAP) override { return nullptr; }
	IPlatformBitmap* createBitmapFromScreen (const double*) override { return nullptr; }
	HBITMAP getBitmapHandle (IPlatformBitmap*, bool*) override { return nullptr; }

	IPlatformBitmap* loadBitmap (FUnknown*) override { return nullptr; }
	IPlatformBitmap* loadBitmapFromStream (FStream*) override { return nullptr; }
	IPlatformBitmap* createBitmap (const double size[2]) override
	{
		// Records the size as asked for, while the bitmap gets it cut to whole pixels: 10.7 is
		// logged but 10 is used.
		created.push_back ({size[0], size[1]});
		return new MemoryBitmap (int32 (size[0]), int32 (size[1]));
	}
	// With codecs on: "PNG" (png, reads and writes) and "JPEG" (jpg and jpeg,
	// reads only).
	tresult fillImageCodecList (TContainer<IImageCodec*>* list) override
	{
		// Counts refused requests too, so a test can tell whether the list was asked for again.
		codecListFills++;
		if (!giveCodecs)
			return kResultFalse;
		list->add (new TextCodec (u"PNG", {u"png"}, true, true));
		list->add (new TextCodec (u"JPEG", {u"jpg", u"jpeg"}, true, false));
		return kResultOk;
	}
	bool giveCodecs = true;
	int32 codecListFills = 0;

	std::vector<std::vector<double>> created;
	std::set<int32> resources;
	std::vector<std::pair<HINSTANCE, int32>> resourceLoads;
};

// The recording factory with bitmaps, filters and devices on bitmaps; the
// bitmap devices log into offscreenLog.
class BitmapFactory: public RecordingFactory
{
public:
	explicit BitmapFactory (EngineLog& log) : RecordingFactory (log) {}

	// Points to a member, valid only while this factory lives. The switch is read at each call, so
	// a test can turn bitmaps off midway.
	IBitmapFactory* getBitmapFactory () override { return giveBitmaps ? &bitmaps : nullptr; }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return giveFilters ? &filters : nullptr; }
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap* bitmap) override
	{
		MemoryBitmap* target = asMemory (bitmap);
		// A bitmap that is not a memory bitmap gets no device.
		return target ? new BitmapDevice (target, &offscreenLog) : nullptr;
	}

	MemoryBitmapFactory bitmaps;
	LoggingFilterFactory filters;
	EngineLog offscreenLog;
	bool giveBitmaps = true;
	bool giveFilters = true;
};

} // namespace testing_draw
