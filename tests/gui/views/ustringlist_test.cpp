/*
 * Exercises the string list views: adding, sorting, translating, removing, selecting, editing in
 * place, copying and painting rows. The fixture installs a scheme with fixed metrics before each
 * test, so that widths and heights can be stated as numbers, and takes it out afterwards. The
 * tests mostly build a list with makeList, drive it through its methods or through messages handed
 * to it, and compare the rows by way of rowsOf. Tests that load translations change the shared
 * FTranslationTable and have to reset it before they end, since later tests look up in the same
 * instance.
 */
#include "gui/views/ustringlist.h"

#include "base/fmessage.h"
#include "base/fupdatehandler.h"
#include "gui/app/idatasource.h"
#include "gui/app/ucontrol.h"
#include "gui/app/utextvalue.h"
#include "gui/app/zlmrclipboard.h"
#include "gui/dialogs/umenu.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixclient.h"

#include "../translationfile.h"
#include "paintingengine.h"
#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace stringlist_test {

using namespace testing_views;

constexpr int32 kListRow = 16;

std::u16string wideOf (const String& text)
{
	// makeWide changes the string it is called on, so it works on a copy of the const argument. A
	// null text16 is turned into an empty string, because std::u16string must not be built from
	// null.
	String copy (text);
	copy.makeWide ();
	return copy.text16 () ? std::u16string (copy.text16 ()) : std::u16string ();
}

std::vector<std::u16string> rowsOf (const UStringList& list)
{
	std::vector<std::u16string> rows;
	for (int32 i = 0; i < list.countStrings (); i++)
		rows.push_back (wideOf (list.getStringAt (i)));
	return rows;
}

class StringListTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		scheme = new UScheme;
		scheme->setMetric (6, 18);
		// Metric 7 is the row height the lists take over; the tests count rows and click positions
		// in multiples of it.
		scheme->setMetric (7, kListRow);
		UScheme::setMainScheme (scheme);
		// The fixture gives up its own reference here. From now on the scheme lives by being the
		// main scheme, so the member must not be used once TearDown has cleared that.
		scheme->release ();
	}
	void TearDown () override
	{
		// Pending change notifications run while the scheme is still installed, and none is left
		// for the next test.
		UpdateHandler::instance ()->flushDeferredChanges (nullptr);
		UScheme::setMainScheme (nullptr);
	}
	TRefHolder<UStringList> makeList (uint64 style = 0, uint32 flags = 0, const char16* title = nullptr)
	{
		// The holder takes over the reference from new instead of adding one, so the list goes
		// when the holder does.
		return TRefHolder<UStringList> (new UStringList (URect (0, 0, 200, 100), style, flags, title), false);
	}
	UScheme* scheme = nullptr;
};

} // namespace stringlist_test

using namespace stringlist_test;

TEST_F (StringListTest, WithoutATitleTheTablesOwnColumnWidensForLongerTexts)
{
	// Style 0x1 turns the automatic column width on; the list made with style 0 further down keeps
	// its 100 pixels for the same text.
	auto list = makeList (0x1);
	EXPECT_EQ (list->getTitleView (), nullptr);
	ASSERT_EQ (list->getColumns ()->getColumnCount (), 1);
	EXPECT_EQ (list->getColumns ()->getTotalWidth (), 100);
	EXPECT_TRUE (list->getColumns ()->getColumnAt (0)->getTitle ().isEmpty ());
	// 100 pixels hold six whole rows of 16, so the height becomes 6 * 16 = 96.
	EXPECT_EQ (list->getHeight (), 96) << "trimmed to whole rows";
	EXPECT_EQ (list->getRowHeight (), kListRow);

	list->appendString (u"short");
	EXPECT_EQ (list->getColumns ()->getTotalWidth (), 100);
	const char16* longText = u"a text far longer than one hundred pixels can hold";
	list->appendString (longText);
	UFont font (list->getFont ());
	// The column is as wide as the text in the list's own font plus 6 pixels. The text is measured
	// here rather than given as a number, so the check holds for whatever font is in use.
	EXPECT_EQ (list->getColumns ()->getTotalWidth (), font.getStringWidth (longText) + 6);

	// Without automatic width the column stays.
	auto fixed = makeList (0);
	fixed->appendString (longText);
	EXPECT_EQ (fixed->getColumns ()->getTotalWidth (), 100);
	auto titled = makeList (0, 0, u"Name");
	EXPECT_EQ (wideOf (titled->getColumns ()->getColumnAt (0)->getTitle ()), u"Name");
}

TEST_F (StringListTest, TheSelectionValueFollowsRemovals)
{
	auto list = makeList ();
	for (const char16* text : {u"a", u"b", u"c", u"d"})
		list->appendString (text);
	// The maximum is the last index, not the count: four rows are 0 to 3.
	EXPECT_EQ (list->getSelectionValue ().getMaxValue (), 3);
	list->setSelectedIndex (1);
	// Row 3 lies behind the selected row 1, so the index still names the same row. Removing row 1
	// itself then clears the selection instead of passing it on to "c", which moves up into its
	// place.
	list->removeStringAt (3);
	EXPECT_EQ (list->getSelectedIndex (), 1) << "another row keeps the number";
	list->removeStringAt (1);
	EXPECT_EQ (list->getSelectedIndex (), -1);
	EXPECT_EQ (rowsOf (*list), (std::vector<std::u16string> {u"a", u"c"}));
	// A row is selected again so that removeAll has a selection to clear. The emptied list has the
	// range -1 to -1, which leaves "nothing selected" as its one possible value.
	list->setSelectedIndex (0);
	EXPECT_TRUE (list->removeAll ());
	EXPECT_EQ (list->getSelectedIndex (), -1);
	EXPECT_EQ (list->getSelectionValue ().getMinValue (), -1);
	EXPECT_EQ (list->getSelectionValue ().getMaxValue (), -1);
	EXPECT_EQ (list->getRowCount (), 0);
	EXPECT_TRUE (list->getStringAt (5).isEmpty ());
}

TEST_F (StringListTest, SelectingARowSetsTheSelectionValueAndDeselectingClearsIt)
{
	auto list = makeList (UMatrixView::kSelect);
	for (const char16* text : {u"a", u"b", u"c"})
		list->appendString (text);
	// The rows are selected through the matrix calls and not through setSelectedIndex, so the
	// selection value has to follow them by itself.
	list->selectRow (2);
	EXPECT_EQ (list->getSelectedIndex (), 2);
	list->deselectRow (2);
	EXPECT_EQ (list->getSelectedIndex (), -1);
	list->selectRow (1);
	list->selectNone ();
	EXPECT_EQ (list->getSelectedIndex (), -1);
}

TEST_F (StringListTest, SortedRowsFollowTheirTranslationsWhileTheRowsKeepTheKeys)
{
	struct Case
	{
		bool withTable;
		// The keys in row order. With the table the rows sort as Apfel, Birne, Zitrone, which are
		// the keys Zebra, Mango, Apple; without it each key is its own text and the order is that
		// of the keys.
		std::vector<std::u16string> expected;
	};
	// Translations: Apple "Zitrone", Zebra "Apfel", Mango "Birne".
	const Case cases[] = {{true, {u"Zebra", u"Mango", u"Apple"}}, {false, {u"Apple", u"Mango", u"Zebra"}}};
	for (const Case& c : cases)
	{
		FTranslationTable* table = FTranslationTable::instance ();
		ASSERT_NE (table, nullptr);
		if (c.withTable)
		{
			// The table has to be ready before the first row is added, because addStringSorted
			// places a row by its translation at that moment.
			table->setLanguageAndLoadFile ("de", nullptr);
			std::string file = translationtest::makeFile ({{"us", "English"}, {"de", "Deutsch"}},
			                             {{"Apple", {{"de", "Zitrone"}}}, {"Zebra", {{"de", "Apfel"}}},
			                              {"Mango", {{"de", "Birne"}}}},
			                             false);
			ASSERT_TRUE (table->loadMemory (file.data (), int32 (file.size ()), true));
		}
		else
			table->loadTranslations (true);
		auto list = makeList (0, UStringList::kTranslate);
		for (const char16* key : {u"Apple", u"Zebra", u"Mango"})
			list->addStringSorted (key);
		EXPECT_EQ (rowsOf (*list), c.expected) << c.withTable;
		if (c.withTable)
		{
			// The rows gave back keys, so this lookup shows that the table was really translating
			// while they were sorted.
			EXPECT_EQ (std::u16string (FTranslationTable::lookup (u"Zebra")), u"Apfel");
		}
		// Every lookup answers its key again.
		table->loadTranslations (true);
	}
}

TEST_F (StringListTest, GrowingToTheWidestRowNeverNarrows)
{
	auto list = makeList ();
	list->appendString (u"wide enough text for some pixels");
	int32 widest = UFont (list->getFont ()).getStringWidth (u"wide enough text for some pixels");
	list->growToFitWidest (10, 150);
	EXPECT_EQ (list->getWidth (), 200) << "a maximum below the width changes nothing";
	list->growToFitWidest (400, 1000);
	EXPECT_EQ (list->getWidth (), widest + 400);
	// Without the extra 400 the text alone needs less than the present width, and the list keeps
	// what it has.
	list->growToFitWidest (0, 1000);
	EXPECT_EQ (list->getWidth (), widest + 400);
}

TEST_F (StringListTest, TheTranslatingVariantSortsByWhatIsShownAndKeepsTheKeys)
{
	TRefHolder<UStringListWithTranslation> list (new UStringListWithTranslation (URect (0, 0, 200, 100), 0, nullptr),
	                                             false);
	// The first argument is the text shown and sorted by, the last the key kept with it. "apple"
	// is added second but moves to index 0 and takes its key along.
	list->addString (u"pear", false, u"key-pear");
	list->addString (u"apple", false, u"key-apple");
	EXPECT_EQ (std::u16string (list->getString (0, true)), u"apple");
	EXPECT_EQ (std::u16string (list->getString (0, false)), u"key-apple");
	EXPECT_EQ (std::u16string (list->getString (1, false)), u"key-pear");
	// One past the last row gives null here, whereas getStringAt of the plain list answers an
	// empty string.
	EXPECT_EQ (list->getString (2, true), nullptr);
	list->removeAll ();
	EXPECT_EQ (list->countStrings (), 0);
}

TEST_F (StringListTest, TheContextMenuOffersCopyToClipboardWhichCopiesEveryRow)
{
#ifndef _WIN32
	// The stand-in's clipboard lives in its runtime folder; Windows has its own.
	char pattern[] = "/tmp/trackloft-stringlist-XXXXXX";
	// mkdtemp writes the final name into pattern, which is why it is a writable array; the
	// clean-up at the end removes the folder by that name.
	ASSERT_NE (mkdtemp (pattern), nullptr);
	winposix::testing::useRuntimeFolder (pattern);
#endif
	// Zero or more also accepts S_FALSE, the answer when OLE is already initialised on this
	// thread. Either success needs the matching OleUninitialize at the end.
	ASSERT_GE (OleInitialize (nullptr), 0);

	auto list = makeList (0, UStringList::kCopyCommand);
	for (const char16* text : {u"first warning", u"~-~", u"second"})
		list->appendString (text);
	TRefHolder<UMenu> menu (new UMenu (u"context", 0, nullptr), false);
	FMessage context ("ContextMenu");
	context.setObject ("Menu", menu.get (), false);
	// The list builds no menu of its own: it adds its command to the one inside the message and
	// answers 2.
	EXPECT_EQ (list->handleMessage (&context), 2);
	ASSERT_NE (menu->findItem (UStringList::kCopyTag), nullptr);

	FMessage select ("MenuSelect");
	select.setInt64 ("Tag", UStringList::kCopyTag);
	EXPECT_EQ (list->handleMessage (&select), 1);
	IDataSource* data = ZlmrClipboard::instance ()->getData ();
	String text;
	ASSERT_TRUE (data && data->getText (text));
	// Each row ends in a line feed, the last one too, and the separator is copied as its plain
	// text.
	EXPECT_EQ (wideOf (text), u"first warning\n~-~\nsecond\n");

	// Without the flag the list offers nothing.
	auto plain = makeList ();
	TRefHolder<UMenu> other (new UMenu (u"context", 0, nullptr), false);
	FMessage again ("ContextMenu");
	again.setObject ("Menu", other.get (), false);
	EXPECT_NE (plain->handleMessage (&again), 2);
	EXPECT_EQ (other->countItems (), 0);

	// The clipboard lets go of the data while OLE is still up, and the runtime folder is switched
	// back before the folder is deleted.
	ZlmrClipboard::instance ()->setData (nullptr);
	OleUninitialize ();
#ifndef _WIN32
	winposix::testing::useRuntimeFolder (nullptr);
	std::filesystem::remove_all (pattern);
#endif
}

using StringListPainting = PaintedWindowTest;

TEST_F (StringListPainting, SeparatorRowsAreALineThroughTheMiddleAndNeverTranslated)
{
	// This fixture is not StringListTest, so the row height has to be set here too.
	scheme->setMetric (7, kListRow);
	FTranslationTable* table = FTranslationTable::instance ();
	table->setLanguageAndLoadFile ("de", nullptr);
	// The separator text has a translation of its own; a list that looked it up would draw "kein
	// Strich".
	std::string file = translationtest::makeFile ({{"us", "English"}, {"de", "Deutsch"}}, {{"~-~", {{"de", "kein Strich"}}}}, false);
	ASSERT_TRUE (table->loadMemory (file.data (), int32 (file.size ()), true));

	auto* list = new UStringList (URect (0, 0, 100, 96), 0, UStringList::kTranslate, nullptr);
	window.addView (list);
	list->appendString (u"~-~");
	UColor back = list->getClientView ()->getColor (UMatrixClient::kBackColor);
	paintWindow ();
	// Row 0 covers y 0 to 15, so the line is expected at 8. Background at 5 and 11 shows that it
	// is thin, and equal pixels at x 10 and 50 that it runs across.
	const int32 middle = kListRow / 2;
	EXPECT_NE (at (50, middle), back.getARGB ()) << "the line";
	EXPECT_EQ (at (50, middle), at (10, middle));
	EXPECT_EQ (at (50, middle - 3), back.getARGB ());
	EXPECT_EQ (at (50, middle + 3), back.getARGB ());
	size_t texts = 0;
	for (const EngineCall& call : engine->log)
		texts += call.name == "drawText" ? 1 : 0;
	EXPECT_EQ (texts, 0u) << "no text, translated or not";
	window.removeAllViews ();
	table->loadTranslations (true);
}

TEST_F (StringListTest, AClickEditsTheRowInPlaceAndTheEditWritesItBack)
{
	auto list = makeList (UMatrixView::kSelect, UStringList::kEditOnClick);
	for (const char16* text : {u"a", u"b", u"c"})
		list->appendString (text);
	UMatrixClient* cell = list->getClientView ();
	// y = 16 + 4 = 20 falls into the second row, index 1.
	EXPECT_TRUE (cell->mouseDown (UPoint (10, kListRow + 4)));
	EXPECT_EQ (list->getSelectedIndex (), 1);
	UView* editor = list->getEditControl ();
	ASSERT_NE (editor, nullptr);
	ASSERT_TRUE (editor->isKindOf ("UTextEdit"));
	auto* value = static_cast<UControl*> (editor)->getValue ();
	ASSERT_TRUE (value && value->isKindOf ("UStringValue"));
	// The edit notification is what makes the list store the text; the class checks before it
	// guard the two casts.
	static_cast<UStringValue*> (value)->setStringAndEdit (u"renamed");
	EXPECT_EQ (rowsOf (*list), (std::vector<std::u16string> {u"a", u"renamed", u"c"}));
	EXPECT_EQ (list->getSelectedIndex (), 1);

	// A list that edits on double clicks opens nothing on a single one.
	auto other = makeList (UMatrixView::kSelect, UStringList::kEditOnDoubleClick);
	other->appendString (u"x");
	other->getClientView ()->mouseDown (UPoint (10, 4));
	EXPECT_EQ (other->getEditControl (), nullptr);
}
