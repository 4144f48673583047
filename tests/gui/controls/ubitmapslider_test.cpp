#include "gui/controls/ubitmapslider.h"

#include "../app/windowtesting.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/udrawport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Part
{
	Rect source;
	Rect destination;
	bool operator== (const Part& other) const = default;
};

// Notes the bitmap parts and dimmings instead of drawing them.
template <class Base>
class Recording: public Base
{
public:
	using Base::Base;
	std::vector<Part> parts;
	std::vector<UBitmap*> bitmaps;
	std::vector<Rect> dimmed;

protected:
	void drawBitmapPart (UDrawPort&, UBitmap* bitmap, const URect& source, const URect& destination) override
	{
		parts.push_back ({source.rect, destination.rect});
		bitmaps.push_back (bitmap);
	}
	void dim (UDrawPort&, const URect& rect) override { dimmed.push_back (rect.rect); }
};

using RecordingSlider = Recording<UBitmapSlider>;

class BitmapSliderTest: public WindowWorldTest
{
protected:
	void TearDown () override
	{
		for (UBitmap* b : held)
			b->release ();
		WindowWorldTest::TearDown ();
	}
	UBitmap* bitmap (int32 w, int32 h)
	{
		held.push_back (new UBitmap (UPoint (w, h)));
		return held.back ();
	}
	static void drawBackground (UBitmapSlider& s, const URect& update)
	{
		UDrawPort port (&s);
		s.drawBackground (port, update, 0);
	}
	std::vector<UBitmap*> held;
};

} // namespace

TEST_F (BitmapSliderTest, TiledDrawsCapsAndCutMiddleCopies)
{
	UIntValue* value = new UIntValue (0, 100);
	auto* s = new RecordingSlider (URect (0, 0, 200, 20), 0x1000000, value, bitmap (16, 20), bitmap (100, 20), UPoint ());
	drawBackground (*s, URect (0, 0, 200, 20));
	std::vector<Part> expected = {
	    {Rect (0, 0, 8, 20), Rect (0, 0, 8, 20)},          {Rect (8, 0, 92, 20), Rect (8, 0, 92, 20)},
	    {Rect (8, 0, 92, 20), Rect (92, 0, 176, 20)},      {Rect (8, 0, 24, 20), Rect (176, 0, 192, 20)},
	    {Rect (92, 0, 100, 20), Rect (192, 0, 200, 20)},
	};
	EXPECT_EQ (s->parts, expected);
	s->release ();

	// A handle as wide as the background leaves no middle: the caps only.
	auto* wide = new RecordingSlider (URect (0, 0, 200, 20), 0x1000000, value, bitmap (100, 20), bitmap (100, 20),
	                                  UPoint ());
	drawBackground (*wide, URect (0, 0, 200, 20));
	ASSERT_EQ (wide->parts.size (), 2u);
	EXPECT_EQ (wide->parts[1], (Part {Rect (50, 0, 100, 20), Rect (150, 0, 200, 20)}));
	wide->release ();
	value->release ();
}

TEST_F (BitmapSliderTest, SplitCutsTheLitAndUnlitImagesAtTheHandle)
{
	UIntValue* value = new UIntValue (0, 100);
	value->setIntValue (50);
	auto* s = new RecordingSlider (URect (0, 0, 100, 20), 0x8000000, value, bitmap (10, 20), bitmap (100, 40), UPoint ());
	drawBackground (*s, URect (0, 0, 100, 20));
	std::vector<Part> expected = {{Rect (0, 20, 50, 40), Rect (0, 0, 50, 20)}, {Rect (50, 0, 100, 20), Rect (50, 0, 100, 20)}};
	EXPECT_EQ (s->parts, expected);
	s->release ();

	auto* reversed = new RecordingSlider (URect (0, 0, 20, 100), 0x1 | 0x8000000 | 0x20000000, value, bitmap (20, 10),
	                                      bitmap (40, 100), UPoint ());
	drawBackground (*reversed, URect (0, 0, 20, 100));
	EXPECT_TRUE (reversed->parts.empty ()) << "vertical split-reversed draws no track";
	reversed->release ();
	value->release ();
}

TEST_F (BitmapSliderTest, HandleSizeComesFromTheBitmapOrTheValueText)
{
	struct Case
	{
		int32 textWidth, handle;
	} cases[] = {{33, 50}, {36, 48}, {0, 16}};
	for (const Case& c : cases)
		EXPECT_EQ (UBitmapSlider::handleSizeForText (c.textWidth), c.handle) << c.textWidth;

	UIntValue* value = new UIntValue (0, 100);
	auto* h = new UBitmapSlider (URect (0, 0, 100, 20), 0, value, bitmap (14, 20), nullptr, UPoint ());
	EXPECT_EQ (h->getHandleSize (), 14);
	auto* v = new UBitmapSlider (URect (0, 0, 20, 100), 0x1, value, bitmap (20, 12), nullptr, UPoint ());
	EXPECT_EQ (v->getHandleSize (), 12);
	auto* none = new UBitmapSlider (URect (0, 0, 100, 20), 0, value, nullptr, nullptr, UPoint ());
	EXPECT_EQ (none->getHandleSize (), 1);
	auto* strip = new UBitmapSlider (URect (0, 0, 100, 20), 0x40000000, value, nullptr, nullptr, UPoint ());
	EXPECT_EQ (strip->getHandleSize (), 20);
	EXPECT_EQ (strip->getStripColor ().getARGB (), UColor (15).getARGB ()) << "no \"normalStripColor\"";
	auto* copy = static_cast<UBitmapSlider*> (h->clone ());
	h->release ();
	EXPECT_EQ (copy->getHandleSize (), 14);
	EXPECT_EQ (copy->getHandleBitmap (), held[0]);
	for (UBitmapSlider* s : {copy, v, none, strip})
		s->release ();
	value->release ();
}

TEST_F (BitmapSliderTest, DisabledSlidersAreDimmedOverTheUpdateRect)
{
	UIntValue* value = new UIntValue (0, 100);
	auto* s = new RecordingSlider (URect (0, 0, 100, 20), 0, value, bitmap (10, 20), bitmap (120, 30), UPoint (5, 3));
	drawBackground (*s, URect (10, 2, 40, 18));
	EXPECT_TRUE (s->dimmed.empty ());
	ASSERT_EQ (s->parts.size (), 1u);
	EXPECT_EQ (s->parts[0], (Part {Rect (15, 5, 45, 21), Rect (10, 2, 40, 18)})) << "one to one, moved by the offset";
	value->setEnabled (false);
	drawBackground (*s, URect (10, 2, 40, 18));
	ASSERT_EQ (s->dimmed.size (), 1u);
	EXPECT_EQ (s->dimmed[0], Rect (10, 2, 40, 18));
	s->release ();
	value->release ();
}

TEST_F (BitmapSliderTest, MultiHandleShowsTheBitmapTheSelectorsChoose)
{
	UIntValue* value = new UIntValue (0, 100);
	UBitmap* first = bitmap (10, 20);
	auto* s = new UMultiHandleBitmapSlider (URect (0, 0, 100, 20), 0, value, first, nullptr, UPoint ());
	for (int32 i = 1; i < 4; i++)
		s->addHandleBitmap (bitmap (10, 20));
	UIntValue* a = new UIntValue (0, 3);
	UIntValue* b = new UIntValue (0, 3);
	b->setIntValue (3);
	s->addHandleSelector (a);
	EXPECT_EQ (s->getHandleBitmap (), first);
	s->addHandleSelector (b);
	EXPECT_EQ (s->getHandleBitmap (), held[2]) << "A = 0, B = 3: bit 1";
	EXPECT_TRUE (s->isA ("UMultiHandleBitmapSlider"));
	EXPECT_TRUE (s->isKindOf ("USlider"));
	s->release ();

	auto* single = new UMultiHandleBitmapSlider (URect (0, 0, 100, 20), 0, value, first, nullptr, UPoint ());
	for (int32 i = 1; i < 4; i++)
		single->addHandleBitmap (held[static_cast<size_t> (i)]);
	a->setIntValue (2);
	single->addHandleSelector (a);
	EXPECT_EQ (single->getHandleBitmap (), held[2]) << "one selector: its number";
	single->selectHandle (9);
	EXPECT_EQ (single->getHandleBitmap (), held[2]) << "out of range changes nothing";
	single->release ();
	a->release ();
	b->release ();
	value->release ();
}
