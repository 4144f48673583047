/*
 * Stands in for a platform font engine, so that tests can choose what fonts answer and then see
 * what was asked of them. A test fills a collection with families, wraps it in a factory and lets
 * the code under test go from factory to collection to family to face. Lookups, face requests and
 * the life of the faces go into one log passed down by reference, so the log has to outlive all
 * these objects. Faces read their settings by reference from the collection, so a change made
 * there also reaches faces that already exist.
 */
#pragma once
// A font engine for tests: a graphics factory whose font collection holds
// families made up by the test. Faces measure every character at a fixed
// width and report fixed metrics; counters show what the fonts asked for.

#include "base/fobject.h"
#include "gui/os/win/igraphics.h"
#include "storage/ffilesystem.h"
#include "storage/fpath.h"

#include <string>
#include <vector>

namespace fonttest {

// What the engine was asked, shared by all its objects.
struct EngineLog
{
	int32 facesCreated = 0;
	int32 facesDestroyed = 0;
	std::vector<std::u16string> familyLookups;
	// The face requests as (size, style).
	std::vector<std::pair<double, int32>> faceRequests;
	int32 registrations = 0;
	std::u16string registeredFolder;
};

// Per-face behaviour that tests change.
struct FaceSettings
{
	double charWidth = 2.25;
	double metrics[4] = {7.2, 2.1, 12.5, 7.2};
	bool failWidth = false;
	bool failMetrics = false;
};

// Borrows its family, log and settings, so all three have to live as long as the face; even the
// destructor writes to the log.
class TestFace: public FObject, public IFontFace
{
public:
	TestFace (IFontDescription* family, double size, int32 style, EngineLog& log, const FaceSettings& settings)
	: family (family), size (size), style (style), log (log), settings (settings)
	{
		log.facesCreated++;
	}
	~TestFace () override { log.facesDestroyed++; }

	// Both bases bring the FUnknown methods. Sending them to FObject gives the object a single
	// reference count.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IFontDescription* getDescription () override { return family; }
	tresult getMetrics (double out[4]) override
	{
		if (settings.failMetrics)
			return kResultFalse;
		for (int i = 0; i < 4; i++)
			out[i] = settings.metrics[i];
		return kResultOk;
	}
	double getSize () override { return size; }
	int32 getStyle () override { return style; }
	tresult getTextWidth (const char16* text, double* width) override
	{
		// On failure width stays unwritten. Otherwise text must not be null, and its UTF-16 units
		// are counted: at 2.25 each, "abcd" measures 9.0 whatever the size of the face.
		if (settings.failWidth)
			return kResultFalse;
		*width = static_cast<double> (std::u16string (text).size ()) * settings.charWidth;
		return kResultOk;
	}

	IFontDescription* family;  // not owned: the collection outlives its faces in the tests
	double size;
	int32 style;
	EngineLog& log;
	const FaceSettings& settings;
};

class TestFamily: public FObject, public IFontDescription
{
public:
	TestFamily (const char16* name, EngineLog& log, const FaceSettings& settings)
	: name (name), log (log), settings (settings)
	{}

	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	const char16* getFamilyName () override { return name.c_str (); }
	IFontFace* createFontFace (double size, int32 style) override
	{
		log.faceRequests.push_back ({size, style});
		// Each request makes a new face, even for a size and style seen before, and its first
		// reference belongs to the caller.
		return new TestFace (this, size, style, log, settings);
	}

	std::u16string name;
	EngineLog& log;
	const FaceSettings& settings;
};

inline bool sameIgnoringCase (const std::u16string& a, const std::u16string& b)
{
	if (a.size () != b.size ())
		return false;
	for (size_t i = 0; i < a.size (); i++)
	{
		// Folds only A to Z, by adding 32 ('A' is 65, 'a' is 97): "ARIAL" equals "Arial", but
		// accented letters have to match exactly.
		char16 x = a[i] >= u'A' && a[i] <= u'Z' ? char16 (a[i] + 32) : a[i];
		char16 y = b[i] >= u'A' && b[i] <= u'Z' ? char16 (b[i] + 32) : b[i];
		if (x != y)
			return false;
	}
	return true;
}

class TestCollection: public FObject, public IFontCollection
{
public:
	explicit TestCollection (EngineLog& log) : log (log) {}
	~TestCollection () override
	{
		// Gives back the reference that addFamily got from new.
		for (TestFamily* family : families)
			family->release ();
	}

	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// Names are not checked for duplicates; findFamily answers the one added first.
	void addFamily (const char16* name) { families.push_back (new TestFamily (name, log, settings)); }

	int32 countFamilies () override { return static_cast<int32> (families.size ()); }
	IFontDescription* getFamily (int32 index) override
	{
		// Negative indexes have to be ruled out before the cast, which would turn them into huge
		// ones. The pointer comes without an added reference.
		return index >= 0 && index < countFamilies () ? families[static_cast<size_t> (index)] : nullptr;
	}
	// Without regard to case, as the engines do.
	IFontDescription* findFamily (const char16* name) override
	{
		// Logged before the search, so names that are not found appear as well.
		log.familyLookups.push_back (name);
		for (TestFamily* family : families)
			if (sameIgnoringCase (family->name, name))
				return family;
		return nullptr;
	}
	tresult registerFontFiles (FFileIterator* iterator) override
	{
		// Counts calls with a null iterator too. The folder changes only when the iterator's
		// object is an FPath; otherwise the earlier one stays.
		log.registrations++;
		if (auto* folder = iterator ? dynamic_cast<FPath*> (iterator->getObject ()) : nullptr)
			log.registeredFolder = folder->getName ().text16 ();
		return registrationResult;
	}

	std::vector<TestFamily*> families;  // owning
	EngineLog& log;
	FaceSettings settings;
	tresult registrationResult = kResultOk;
};

// Has a font collection only when given one.
class TestFactory: public FObject, public IGraphicsFactory
{
public:
	explicit TestFactory (TestCollection* collection) : collection (collection)
	{
		// The factory's own reference lets a test release the collection early; the destructor
		// gives it back.
		if (collection)
			collection->addRef ();
	}
	~TestFactory () override
	{
		if (collection)
			collection->release ();
	}

	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// A null iid is left to FObject. The reference is added before the pointer goes out, so
		// the caller has one to release.
		if (iid && IGraphicsFactory::iid == iid)
		{
			addRef ();
			*obj = static_cast<IGraphicsFactory*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	IBitmapFactory* getBitmapFactory () override { return nullptr; }
	IBitmapFilterFactory* getBitmapFilterFactory () override { return nullptr; }
	IFontCollection* getFontCollection () override { return collection; }
	IGraphicsPath* createPath () override { return nullptr; }
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap*) override { return nullptr; }

	TestCollection* collection;
};

} // namespace fonttest
