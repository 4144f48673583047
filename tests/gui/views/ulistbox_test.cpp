// List boxes: rows from the value, the selection at construction, changes
// from outside and picks by the user, and the column that only widens.

#include "gui/views/ulistbox.h"

#include "base/fupdatehandler.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "viewtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

namespace listbox_test {

// Rows can be selected, but one at a time. Tests add kSelectAlways to this where a row has to stay
// chosen.
constexpr uint32 kSingle = UMatrixView::kSelect | UMatrixView::kExclusive;

// Counts redraws of the whole list box.
class CountingListBox: public UListBox
{
public:
	using UListBox::UListBox;
	// A rectangle counts only if it equals the full size of the box, so redraws of single rows are
	// passed on without being counted.
	bool invalidAndRedraw (const URect& rect) override
	{
		URect whole;
		if (rect.rect == getSize (whole).rect)
			wholeRedraws++;
		return UListBox::invalidAndRedraw (rect);
	}
	int wholeRedraws = 0;
};

class ListBoxTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		// The scheme has to be in place before the window and its list boxes are made, as they
		// take their measures and fonts from it.
		UScheme* scheme = new UScheme;
		scheme->setMetric (7, 16);
		UScheme::setMainScheme (scheme);
		scheme->release ();
		window = new OpenedTestWindow;
	}
	void TearDown () override
	{
		// The window goes first, then the changes still waiting are delivered, and the scheme is
		// cleared last so that it is there for both steps.
		window->release ();
		flush ();
		UScheme::setMainScheme (nullptr);
	}
	CountingListBox* addListBox (UValue* value, uint32 style = kSingle, const char16* title = u"items")
	{
		// The window takes over the box. The returned pointer is borrowed and ends with the
		// window.
		auto* box = new CountingListBox (URect (10, 10, 210, 110), int32 (style), title, value);
		window->addView (box);
		return box;
	}
	void flush () { UpdateHandler::instance ()->flushDeferredChanges (nullptr); }

	OpenedTestWindow* window = nullptr;
};

TEST_F (ListBoxTest, RowsComeFromTheRangeOrTheStrings)
{
	// False makes the holder take over the reference from new instead of adding one. A range
	// includes both ends, so 0 to 0 is one row and 3 to 7 is 7 - 3 + 1 = 5.
	TRefHolder<UIntValue> single (new UIntValue (0, 0), false);
	EXPECT_EQ (addListBox (single)->getTable ()->getRowCount (), 1);
	TRefHolder<UIntValue> range (new UIntValue (3, 7), false);
	EXPECT_EQ (addListBox (range)->getTable ()->getRowCount (), 5);
	TRefHolder<UStringListValue> empty (new UStringListValue, false);
	EXPECT_EQ (addListBox (empty)->getTable ()->getRowCount (), 0);

	// The null pointer ends the list and is not a row.
	const char16* const texts[] = {u"one", u"two", nullptr};
	TRefHolder<UStringListValue> strings (new UStringListValue (texts), false);
	UListBox* box = addListBox (strings);
	EXPECT_EQ (box->getTable ()->getRowCount (), 2);
	String text;
	EXPECT_TRUE (box->getTable ()->getMatrixDef ()->getRowText (1, text));
	text.makeWide ();
	EXPECT_EQ (std::u16string (text.text16 ()), u"two");
}

TEST_F (ListBoxTest, SelectAlwaysSelectsTheValuesRowAtConstruction)
{
	TRefHolder<UIntValue> value (new UIntValue (10, 14), false);
	// Rows count from the lower end of the range, so the value 12 in 10 to 14 is row 12 - 10 = 2.
	value->setIntValue (12);
	flush ();
	UListBox* always = addListBox (value, kSingle | UMatrixView::kSelectAlways);
	EXPECT_EQ (always->getTable ()->getFirstSelectedRow (), 2);

	UListBox* plain = addListBox (value);
	EXPECT_EQ (plain->getTable ()->getFirstSelectedRow (), -1);
	EXPECT_EQ (plain->getTable ()->getFocusRow (), 2) << "only the focus goes to the row";
}

TEST_F (ListBoxTest, AChangeFromOutsideSelectsAndRedrawsButAPickRedrawsOnce)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 4), false);
	CountingListBox* box = addListBox (value);
	flush ();
	// Changes left over from building the box are flushed first, so that the counter starts at a
	// quiet moment.
	box->wholeRedraws = 0;

	value->setIntValue (3);
	flush ();
	EXPECT_EQ (box->getTable ()->getFirstSelectedRow (), 3);
	EXPECT_EQ (box->wholeRedraws, 1);

	box->getTable ()->getMatrixDef ()->selectRow (1);
	// The box remembers that the coming change is its own. The mark stays until the value's report
	// returns with the flush, and it is what spares the second redraw.
	EXPECT_TRUE (box->isSelecting ());
	flush ();
	EXPECT_EQ (value->getIntValue (), 1);
	EXPECT_EQ (box->getTable ()->getFirstSelectedRow (), 1);
	EXPECT_EQ (box->wholeRedraws, 1) << "no second redraw for a pick";
	EXPECT_FALSE (box->isSelecting ());

	// A pick of the row already chosen brings no change; the next change
	// from outside is drawn again.
	box->getTable ()->getMatrixDef ()->selectRow (1);
	flush ();
	// If the mark had stayed set after the repeated pick, this change would be taken for the box's
	// own and the counter would stay at 1.
	value->setIntValue (4);
	flush ();
	EXPECT_EQ (box->wholeRedraws, 2);
}

TEST_F (ListBoxTest, LongTextsWidenTheColumnAndNeverNarrowIt)
{
	const char16* const texts[] = {u"a", u"a rather long text for a list box column", nullptr};
	TRefHolder<UStringListValue> value (new UStringListValue (texts), false);
	UListBox* box = addListBox (value);
	flush ();
	UColumnList* columns = box->getTable ()->getColumns ();
	UFont font (UScheme::getMainScheme ()->getFont (UScheme::getFontIndex ("list")));
	// The column is the widest text plus 6 pixels. The check against 100 below makes sure that the
	// text is wider than the default column, or nothing would be proved.
	int32 wide = font.getStringWidth (texts[1]) + 6;
	ASSERT_GT (wide, 100);
	EXPECT_EQ (columns->getColumnAt (0)->getWidth (), wide);

	// The long text is removed and the change reported by hand. The row count follows, but the
	// width stays.
	value->removeStringAt (1);
	value->notifyChange (1);
	flush ();
	EXPECT_EQ (columns->getColumnAt (0)->getWidth (), wide);
	EXPECT_EQ (box->getTable ()->getRowCount (), 1);
}

TEST_F (ListBoxTest, ShortTextsKeepTheDefaultWidthAndTheTitleNamesTheControl)
{
	TRefHolder<UIntValue> value (new UIntValue (0, 2), false);
	UListBox* box = addListBox (value, kSingle, u"Choices");
	flush ();
	EXPECT_EQ (box->getTable ()->getColumns ()->getColumnAt (0)->getWidth (), 100);
	EXPECT_STREQ (box->getName ().text8 (), "Choices");
	EXPECT_EQ (box->getTable ()->getAttachment (), 0xF00u);
	EXPECT_STREQ (box->className (), "UListBox");
}

// Counts the texts asked of it, so a test sees how many the list box measures.
class CountingIntValue: public UIntValue
{
public:
	using UIntValue::UIntValue;
	void getTextForInt (int32 value, String& text) override
	{
		asked++;
		// The two limits start at the opposite extremes, so the first text asked for sets both.
		lowest = std::min (lowest, value);
		highest = std::max (highest, value);
		UIntValue::getTextForInt (value, text);
	}
	int64 asked = 0;
	int32 lowest = INT32_MAX;
	int32 highest = INT32_MIN;
};

TEST_F (ListBoxTest, ARangeEndingAtTheLargestNumberEnds)
{
	// The range ends at the largest int32, where counting up with "value <= max" would overflow
	// instead of ending. It holds 10 values, and the largest is row 9.
	TRefHolder<CountingIntValue> value (new CountingIntValue (INT32_MAX - 9, INT32_MAX), false);
	value->setIntValue (INT32_MAX);
	flush ();
	UListBox* box = addListBox (value, kSingle | UMatrixView::kSelectAlways);
	EXPECT_EQ (box->getTable ()->getRowCount (), 10);
	EXPECT_EQ (box->getTable ()->getFirstSelectedRow (), 9);
	EXPECT_GE (value->asked, 10) << "every text of a short range is measured";
	EXPECT_EQ (value->highest, INT32_MAX);
}

TEST_F (ListBoxTest, TheWholeNumberRangeIsCutToWhatTheTableHolds)
{
	// This range has 2 to the power of 32 values, more than an int32 can count. The last row kept
	// must still be selectable.
	TRefHolder<CountingIntValue> value (new CountingIntValue (INT32_MIN, INT32_MAX), false);
	UListBox* box = addListBox (value);
	EXPECT_EQ (box->getTable ()->getRowCount (), UMatrixView::kMaxRowCount);
	box->getTable ()->selectRow (UMatrixView::kMaxRowCount - 1);
	EXPECT_EQ (box->getTable ()->getFirstSelectedRow (), UMatrixView::kMaxRowCount - 1);
}

TEST_F (ListBoxTest, ALongRangeIsMeasuredAtItsEndsOnly)
{
	TRefHolder<CountingIntValue> value (new CountingIntValue (0, 1000000), false);
	UListBox* box = addListBox (value);
	EXPECT_EQ (box->getTable ()->getRowCount (), 1000001);
	// The limit lies far below the million rows, while the checks below want both ends of the
	// range among the texts asked for.
	EXPECT_LE (value->asked, 2000) << "measured every text of the range";
	EXPECT_EQ (value->lowest, 0);
	EXPECT_EQ (value->highest, 1000000) << "the widest numbers are at the end";

	// A change of the value measures again, and the same limit must hold for that path.
	value->asked = 0;
	value->setIntValue (5);
	flush ();
	EXPECT_GT (value->asked, 0);
	EXPECT_LE (value->asked, 2000);
}

} // namespace listbox_test
