#pragma once
// Converter: the process-wide registry of object converters, which turn one
// kind of object into another (dragged, dropped or pasted data) named by the
// target's class name, with the typed conversions to text, path and bitmap.

#include "collect/cmobject.h"

#include <vector>

class CmString;
class FPath;
class UBitmap;

// Makes an object of a named class from another object.
class IConverter: public FUnknown
{
public:
	// 0 when this converter can make an object of the class from the source;
	// kResultFailed means that no other converter is to be asked; any other
	// value that others may.
	virtual tresult canConvert (FUnknown* source, const char8* className) = 0;
	// The new object with one reference for the caller, or null.
	virtual FUnknown* convert (FUnknown* source, const char8* className) = 0;

	// 33 2C 4F 67 88 3D B1 4C 84 6E 53 42 1B 17 F6 4D in storage order.
	static const FUID iid;
};

// Entries are asked in registration order. Used on the GUI thread; no lock.
class Converter: public CmObject
{
public:
	DECLARE_CMCLASS (Converter, CmObject)

	Converter () = default;
	// Each entry referenced once more.
	Converter (const Converter& other);
	// Releases the entries.
	~Converter () override;

	CmObject* clone () override;

	// The registry of the process, from start-up to exit.
	static Converter& instance ();

	// Appends the entry with a reference of its own; null is ignored, and
	// the same entry may be added twice.
	void addConverter (IConverter* entry);
	// True at the first entry answering 0, false at one answering
	// kResultFailed or after the last.
	bool canConvert (FUnknown* source, const char8* className);
	// What the first entry that answers 0 to canConvert makes (maybe null);
	// null when none does. The caller owns the result's reference.
	FUnknown* convert (FUnknown* source, const char8* className);

	// The typed conversions ask the entries first ("CmString", "FPath",
	// "UBitmap"); a source that is itself of the class counts as convertible
	// and, when no entry made an object, converts to itself with a reference
	// added. The caller owns the result's reference.
	bool canConvertToString (FUnknown* source);
	CmString* convertToString (FUnknown* source);
	bool canConvertToPath (FUnknown* source);
	FPath* convertToPath (FUnknown* source);
	bool canConvertToBitmap (FUnknown* source);
	UBitmap* convertToBitmap (FUnknown* source);

	int32 getCount () const { return static_cast<int32> (entries.size ()); }

private:
	std::vector<IConverter*> entries;
};
