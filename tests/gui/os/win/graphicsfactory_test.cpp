/*
 * Checks how graphics factories are made by name, how the process-wide one is held and replaced,
 * and which paths the pie and round-rectangle builders produce. The builder tests install a
 * recording factory as the process-wide one; its paths and accessors append each operation to a
 * single log, which the tests then compare by position. Because the accessor also logs its own
 * destruction, the log shows whether a path was completed before it was returned. Several tests
 * read reference counts directly, so every extra reference taken along the way matters.
 */
#include "gui/os/win/graphicsfactory.h"

#include "gui/draw/udrawdevice.h"
#include "gui/draw/ugeometry.h"
#include "gui/os/win/igraphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Gives a borrowed pointer: the reference from the query is returned at once, so a count read
// afterwards holds just the real owners. The caller's own reference must keep the object alive.
FObject* objectOf (FUnknown* unknown)
{
	void* obj = nullptr;
	if (!unknown || unknown->queryInterface (FObject::iid, &obj) != kResultOk)
		return nullptr;
	auto* object = static_cast<FObject*> (obj);
	object->release ();
	return object;
}

// One path operation as the builders issue it.
struct PathOp
{
	char kind;  // 'M' begin, 'L' line, 'C' Bezier, 'Z' end, 'R' accessor released
	// The layout depends on the kind: M has x, y and the filled flag, L has x and y, C has two
	// control points and then the end point, Z has the close flag and R has nothing. Flags are
	// stored as 1.0 or 0.0.
	std::vector<double> values;
};

class RecordingAccessor: public FObject, public IPathAccessor
{
public:
	// The log is held by reference and belongs to the factory, which must therefore outlive the
	// accessor.
	explicit RecordingAccessor (std::vector<PathOp>& log) : log (log) {}
	// The entry's position tells when the last reference went. If a builder kept its accessor too
	// long, R would not be in the log when the path is returned.
	~RecordingAccessor () override { log.push_back ({'R', {}}); }

	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	tresult beginFigure (const double p[2], bool filled) override
	{
		log.push_back ({'M', {p[0], p[1], filled ? 1.0 : 0.0}});
		return kResultOk;
	}
	tresult endFigure (bool close) override
	{
		log.push_back ({'Z', {close ? 1.0 : 0.0}});
		return kResultOk;
	}
	tresult addLine (const double p[2]) override
	{
		log.push_back ({'L', {p[0], p[1]}});
		return kResultOk;
	}
	tresult addBezier (const double c1[2], const double c2[2], const double e[2]) override
	{
		log.push_back ({'C', {c1[0], c1[1], c2[0], c2[1], e[0], e[1]}});
		return kResultOk;
	}

	std::vector<PathOp>& log;
};

class RecordingPath: public FObject, public IGraphicsPath
{
public:
	RecordingPath (std::vector<PathOp>& log, bool withAccessor) : log (log), withAccessor (withAccessor) {}

	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override
	{
		// A count of 1 means that this call removes the last reference. It must be tested before
		// the base call, which may delete the object.
		if (refCount == 1)
			destroyed = true;
		return FObject::release ();
	}

	IPathAccessor* openAccessor () override
	{
		// Every call makes a new accessor whose first reference passes to the caller, so each
		// opened accessor leaves its own R in the log.
		return withAccessor ? static_cast<IPathAccessor*> (new RecordingAccessor (log)) : nullptr;
	}
	tresult getBounds (double rect[4]) override { return kNotImplemented; }

	std::vector<PathOp>& log;
	bool withAccessor;
	// Static, so it can still be read after the path has gone. It stays true until a test sets it
	// back.
	static inline bool destroyed = false;
};

// A factory whose paths record what is built into them.
class RecordingFactory: public FObject, public IGraphicsFactory
{
public:
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (IGraphicsFactory::iid == iid)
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
	IFontCollection* getFontCollection () override { return nullptr; }
	IGraphicsPath* createPath () override
	{
		return givePaths ? static_cast<IGraphicsPath*> (new RecordingPath (log, giveAccessors)) : nullptr;
	}
	IDrawDevice* createBitmapDrawDevice (IPlatformBitmap*) override { return nullptr; }

	std::vector<PathOp> log;
	// The two switches imitate two separate failures: no path at all, or a path that cannot be
	// opened for writing.
	bool givePaths = true;
	bool giveAccessors = true;
};

// Installs a recording factory as the process-wide one for one test.
class PathBuilders: public ::testing::Test
{
protected:
	void SetUp () override
	{
		factory = new RecordingFactory;
		// This has to come before the release below; otherwise the only reference would go and the
		// factory would be deleted. From here on the member pointer is borrowed.
		setGraphicsFactory (factory);
		factory->release ();  // the process-wide reference keeps it
	}
	// Drops the process-wide reference and with it the factory and its log, so no test sees the
	// operations of another.
	void TearDown () override { setGraphicsFactory (nullptr); }

	int32 count (char kind) const
	{
		int32 n = 0;
		// The comparison counts as 1 or 0, so the sum is the number of operations of that kind.
		for (const PathOp& op : factory->log)
			n += op.kind == kind;
		return n;
	}

	RecordingFactory* factory = nullptr;
};

} // namespace

// Names must match exactly, including case: "GDI+" gives an engine while "gdi+" gives none.
TEST (GraphicsFactory, EnginesByName)
{
	struct Case
	{
		const char8* name;
		const char8* engine;  // null: no factory
	} cases[] = {
		{"default", "GdiFactory"}, {"GDI", "GdiFactory"}, {"GDI+", "GdiPlusFactory"},
		{"gdi", nullptr},          {"", nullptr},         {"Default", nullptr},
		{"D2D", "Graphics::D2DFactory"}, {"gdi+", nullptr}, {"d2d", nullptr}, {nullptr, nullptr},
	};
	for (const Case& c : cases)
	{
		// A std::string must not be built from null, and the table contains a null name.
		std::string label = c.name ? c.name : "(null)";
		IGraphicsFactory* factory = createGraphicsFactory (c.name);
		if (!c.engine)
		{
			EXPECT_EQ (factory, nullptr) << label;
			continue;
		}
		ASSERT_NE (factory, nullptr) << label;
		FObject* object = objectOf (factory);
		ASSERT_NE (object, nullptr);
		EXPECT_STREQ (object->className (), c.engine) << label;
		EXPECT_EQ (object->getRefCount (), 1);
		// release returns the references left, so 0 shows that nothing else holds the new factory.
		EXPECT_EQ (factory->release (), 0u);
	}
}

TEST (GraphicsFactory, AnswersItsTwoInterfacesAndNoOthers)
{
	IGraphicsFactory* factory = createGraphicsFactory ("default");
	ASSERT_NE (factory, nullptr);
	void* obj = nullptr;
	ASSERT_EQ (factory->queryInterface (INativeGraphicsFactory::iid, &obj), kResultOk);
	auto* native = static_cast<INativeGraphicsFactory*> (obj);
	// Both interface pointers lead to one object with a shared count: one reference from creation
	// and one from the query.
	EXPECT_EQ (objectOf (native)->getRefCount (), 2);
	// This query adds a third reference. The two releases below bring the count back to 1, and the
	// last check of the test brings it to 0.
	ASSERT_EQ (native->queryInterface (IGraphicsFactory::iid, &obj), kResultOk);
	EXPECT_EQ (obj, factory);
	factory->release ();
	native->release ();

	// Any non-null value will do here; it lets the later check prove that a failed query clears
	// the pointer.
	obj = &obj;
	EXPECT_EQ (factory->queryInterface (IDrawDevice::iid, &obj), kNoInterface);
	EXPECT_EQ (obj, nullptr);
	EXPECT_EQ (factory->release (), 0u);
}

TEST (GraphicsFactory, InterfaceIdentifiersHaveTheirStoredBytes)
{
	struct Case
	{
		const FUID& iid;
		// Two hex digits per byte in memory order, which differs from the usual printed form of a
		// GUID, where the first three groups are numbers.
		const char8* bytes;
	} cases[] = {
		{IGraphicsFactory::iid, "BFCC428FAC88E543A075D3786D8ED9F9"},
		{INativeGraphicsFactory::iid, "516DEA21E3463C4491BA876D1F1FCC34"},
		{IDrawDevice::iid, "2378726E1638DB41901FDD227B17F153"},
		{IPermanentDrawDevice::iid, "204ACE0727A1EB40AD04678906D195C9"},
		{IFastLines::iid, "2275D6FE8C85CA4A8A02BA408249C740"},
		{IFastRects::iid, "1C7FF7609C106E49B6359F3353807517"},
		{IPlatformBitmap::iid, "52522D7441575E4CBF18C4659BE2BDC1"},
		{IPlatformBitmapOptions::iid, "56463A1ADFB0364C8C1287FF8BC4F726"},
		{IBitmapFactory::iid, "0963504E036D554686627E67B3153844"},
		{INativeBitmapFactory::iid, "B8BC140B432C9547BAB2741775FD3166"},
		{IBitmapAccessor::iid, "5D91B0E5E09DC54CB92563DD2B53BF6D"},
		{IImageCodec::iid, "1638519BD277454A861B3D9BC0314180"},
		{IImageEncoder::iid, "3B318FACC61EFC4C87251A5AE29FD0CB"},
		{IFontFace::iid, "C2DE18C086EE89488FFCC32021156B68"},
		{INativeFontFace::iid, "98321A4BB39DA342913727588D100194"},
		{IFontDescription::iid, "BA038E483256C84ABA431EE0721D2632"},
		{IFontCollection::iid, "FC128749B3307242A38145BC34991F83"},
		{IGraphicsPath::iid, "B4405C39DA97AC44907BE0221F636EC2"},
		{IPathAccessor::iid, "7375C110012EE748BD17D92A35B1E04A"},
	};
	for (const Case& c : cases)
	{
		// Room for 32 digits and a terminator. Each step writes two digits and a null, and the
		// next step overwrites that null.
		char8 hex[33] = {};
		for (int32 i = 0; i < 16; i++)
			std::snprintf (hex + 2 * i, 3, "%02X", c.iid.bytes ()[i]);
		EXPECT_STREQ (hex, c.bytes);
	}
}

TEST (GraphicsFactory, ProcessWideFactoryIsMadeOnDemandAndReplaced)
{
	// Starts from an empty slot, whatever ran earlier in the process.
	setGraphicsFactory (nullptr);
	EXPECT_EQ (getGraphicsFactory (false), nullptr);
	IGraphicsFactory* made = getGraphicsFactory (true);
	ASSERT_NE (made, nullptr);
	EXPECT_STREQ (objectOf (made)->className (), "GdiFactory");
	EXPECT_EQ (getGraphicsFactory (true), made);

	// Unlike getGraphicsFactory, which lends its pointer, this adds a reference that the caller
	// must release, hence the count of 2.
	IGraphicsFactory* acquired = acquireGraphicsFactory ();
	EXPECT_EQ (acquired, made);
	EXPECT_EQ (objectOf (made)->getRefCount (), 2);

	IGraphicsFactory* other = createGraphicsFactory ("GDI+");
	setGraphicsFactory (other);
	EXPECT_EQ (getGraphicsFactory (false), other);
	// One reference belongs to the test and one to the process-wide slot, which takes its own and
	// does not adopt the caller's.
	EXPECT_EQ (objectOf (other)->getRefCount (), 2);
	EXPECT_EQ (acquired->release (), 0u);  // the process-wide reference went with the swap
	other->release ();
	setGraphicsFactory (nullptr);
	EXPECT_EQ (getGraphicsFactory (false), nullptr);
}

TEST_F (PathBuilders, PieSweepOfZeroIsNoPath)
{
	EXPECT_EQ (buildPiePath (URect (0, 0, 100, 100), 0.0f, 0.0f), nullptr);
	// An opened accessor would have left at least its R entry, so an empty log shows that building
	// never began.
	EXPECT_TRUE (factory->log.empty ());
}

TEST_F (PathBuilders, PieAddsOnePointPerDegreeOfSweep)
{
	struct Case
	{
		float sweep;
		int32 arcPoints;
	} cases[] = {
		{static_cast<float> (std::numbers::pi / 2), 90},
		{static_cast<float> (2 * std::numbers::pi), 361},  // the single-precision remainder
		{-1.0f, 0},
	};
	for (const Case& c : cases)
	{
		// The checks below address entries by position, so the previous case's operations have to
		// go first.
		factory->log.clear ();
		IGraphicsPath* path = buildPiePath (URect (10, 20, 110, 70), 0.0f, c.sweep);
		ASSERT_NE (path, nullptr);
		// Centre, start point, the arc, centre again.
		EXPECT_EQ (count ('L'), c.arcPoints + 2) << c.sweep;
		ASSERT_GE (factory->log.size (), 3u);
		const PathOp& begin = factory->log.front ();
		EXPECT_EQ (begin.kind, 'M');
		// The rectangle from (10, 20) to (110, 70) has its centre at (60, 45) and a horizontal
		// radius of 50, so angle 0 lies at (110, 45).
		EXPECT_EQ (begin.values, (std::vector<double> {60, 45, 1}));
		EXPECT_EQ (factory->log[1].values, (std::vector<double> {110, 45}));  // angle 0
		// The log ends with the line to the centre, Z and R, so the centre is third from the end.
		const PathOp& back = factory->log[factory->log.size () - 3];
		EXPECT_EQ (back.values, (std::vector<double> {60, 45}));
		EXPECT_EQ (factory->log[factory->log.size () - 2].kind, 'Z');
		EXPECT_EQ (factory->log[factory->log.size () - 2].values[0], 1.0);
		EXPECT_EQ (factory->log.back ().kind, 'R');  // completed before it is handed out
		path->release ();
	}
}

TEST_F (PathBuilders, PieArcPointsFollowTheEllipse)
{
	IGraphicsPath* path = buildPiePath (URect (0, 0, 200, 100), static_cast<float> (std::numbers::pi / 2),
	                                    static_cast<float> (std::numbers::pi / 2));
	ASSERT_NE (path, nullptr);
	// Starts at the bottom (angle pi/2) and ends near the left side (angle pi).
	EXPECT_NEAR (factory->log[1].values[0], 100, 1e-4);
	EXPECT_NEAR (factory->log[1].values[1], 100, 1e-4);
	// The last arc point stands before the centre line, Z and R. With centre (100, 50) and radii
	// 100 and 50, angle pi lies at (0, 50). A point one degree short would have x at about 0.015
	// and miss the tolerance of 0.01.
	const PathOp& last = factory->log[factory->log.size () - 4];
	EXPECT_NEAR (last.values[0], 0, 0.01);
	EXPECT_NEAR (last.values[1], 50, 1);
	path->release ();
}

TEST_F (PathBuilders, RoundRectWithDefaultRadiusUsesATenthOfTheWidth)
{
	// The negative radius asks for the default: the width is 205 - 5 = 200, so the radius is 20.
	IGraphicsPath* path = buildRoundRectPath (URect (5, 7, 205, 57), -1.0);
	ASSERT_NE (path, nullptr);
	// Each corner uses the corner itself for both control points. The top right one runs from
	// (185, 7) with both controls at (205, 7) to (205, 27).
	const double x = 5, y = 7, w = 200, h = 50, r = 20;
	std::vector<std::pair<char, std::vector<double>>> expected = {
		{'M', {x + r, y, 1}},
		{'L', {x + w - r, y}},
		{'C', {x + w, y, x + w, y, x + w, y + r}},
		{'L', {x + w, y + h - r}},
		{'C', {x + w, y + h, x + w, y + h, x + w - r, y + h}},
		{'L', {x + r, y + h}},
		{'C', {x, y + h, x, y + h, x, y + h - r}},
		{'L', {x, y + r}},
		{'C', {x, y, x, y, x + r, y}},
		{'Z', {1}},
		{'R', {}},
	};
	ASSERT_EQ (factory->log.size (), expected.size ());
	for (size_t i = 0; i < expected.size (); i++)
	{
		EXPECT_EQ (factory->log[i].kind, expected[i].first) << i;
		EXPECT_EQ (factory->log[i].values, expected[i].second) << i;
	}
	path->release ();

	factory->log.clear ();
	path = buildRoundRectPath (URect (0, 0, 100, 100), 8.0);
	ASSERT_NE (path, nullptr);
	// A radius that is given is used as it is: the figure starts at x = 8, where the default for a
	// width of 100 would start at 10.
	EXPECT_EQ (factory->log[0].values, (std::vector<double> {8, 0, 1}));
	path->release ();
}

TEST_F (PathBuilders, NothingWithoutPathOrAccessor)
{
	factory->giveAccessors = false;
	// Reset first, because paths released in earlier tests have already set the flag.
	RecordingPath::destroyed = false;
	EXPECT_EQ (buildPiePath (URect (0, 0, 10, 10), 0.0f, 1.0f), nullptr);
	EXPECT_TRUE (RecordingPath::destroyed);  // the path without an accessor is released
	EXPECT_EQ (buildRoundRectPath (URect (0, 0, 10, 10), 2.0), nullptr);

	factory->givePaths = false;
	EXPECT_EQ (buildRoundRectPath (URect (0, 0, 10, 10), 2.0), nullptr);
	// Neither failure may leave an operation behind, so the builders must stop before the first
	// figure.
	EXPECT_TRUE (factory->log.empty ());
}
