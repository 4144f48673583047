// A plug-in's table: the matrix value reporting from its table view (or its
// definition without one), the plug-in steering rows through the host
// interface, and the definition drawing and editing cells by column type.

#include "valuetesting.h"

#include "../recordingport.h"

#include "base/fclassregistry.h"
#include "gui/app/umatrixvalue.h"
#include "gui/views/umatrixclient.h"
#include "gui/app/utextvalue.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawdevice.h"
#include "gui/draw/ufont.h"
#include "gui/draw/uscheme.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace valuetest;

namespace {

// Cells by (row, column name); answers 1 for cells it does not have and while
// told to fail.
class PlugMatrix: public FObject, public IPlugMatrix
{
public:
	// Reference counting is forwarded to FObject, so there is one count whether the object is held
	// as an FObject or as an IPlugMatrix.
	tresult queryInterface (const uint8* iid, void** obj) override { return FObject::queryInterface (iid, obj); }
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }

	// Hands out a pointer into the stored string, not a copy. It stays good until that text is
	// overwritten or the map is cleared, so callers must not keep it across such a change. For an
	// unknown cell *text is left untouched.
	tresult getCellText (int32 row, const char8* column, const char16** text) override
	{
		auto at = texts.find ({row, column});
		if (at == texts.end ())
			return kResultFalse;
		*text = at->second.c_str ();
		return kResultOk;
	}
	// The refusal comes before the store, so a failed call leaves the former text in place.
	// Otherwise a cell that wasn't there yet is created.
	tresult setCellText (int32 row, const char8* column, const char16* text) override
	{
		if (failSets)
			return kResultFalse;
		texts[{row, column}] = text;
		return kResultOk;
	}
	// A missing flag and a flag that is false are different answers: the first returns
	// kResultFalse, the second kResultOk with false in *flag.
	tresult getCellFlag (int32 row, const char8* column, bool* flag) override
	{
		auto at = flags.find ({row, column});
		if (at == flags.end ())
			return kResultFalse;
		*flag = at->second;
		return kResultOk;
	}
	tresult setCellFlag (int32 row, const char8* column, bool flag) override
	{
		if (failSets)
			return kResultFalse;
		flags[{row, column}] = flag;
		return kResultOk;
	}

	// The column name is kept as a std::string, so lookups compare its characters and not the
	// pointer the caller passed.
	std::map<std::pair<int32, std::string>, std::u16string> texts;
	std::map<std::pair<int32, std::string>, bool> flags;
	bool failSets = false;
};

// Notes the redraws and scrolls it is asked for.
class TableView: public UMatrixView
{
public:
	using UMatrixView::UMatrixView;
	void invalidateRow (int32 row) override
	{
		// The row is noted exactly as asked for, -1 included, before the base class does its own
		// work.
		redrawn.push_back (row);
		UMatrixView::invalidateRow (row);
	}
	// Only notes the request and doesn't call the base class, so nothing scrolls in these tests.
	// The pair is column first, then row, as in the call.
	void makeCellVisible (int32 column, int32 row) override { shown = {column, row}; }
	bool invalidRect (const URect& rect) override
	{
		invalidations++;
		return UMatrixView::invalidRect (rect);
	}
	std::vector<int32> redrawn;
	// Starts at a pair no test expects, so a scroll that never arrived can't pass for one to
	// column 0.
	std::pair<int32, int32> shown {-9, -9};
	int32 invalidations = 0;
};

// Reports a fixed size and has no picture of its own; the sizes are there for the centring
// arithmetic in the drawing test.
class Icon: public UBitmap
{
public:
	int32 getWidth () override { return 9; }
	int32 getHeight () override { return 4; }
};

// Returns a borrowed pointer. The query adds a reference that is given back at once, so the result
// is good only as long as the value lives, and callers must not release it. It is null if the
// value doesn't offer the interface.
IPlugMatrixHost* hostOf (UMatrixValue& value)
{
	IPlugMatrixHost* host = nullptr;
	static_cast<IValue*> (&value)->queryInterface (IPlugMatrixHost::iid, reinterpret_cast<void**> (&host));
	if (host)
		host->release ();
	return host;
}

// A value with a plug-in matrix of five rows and a table view showing it.
class MatrixTest: public ValueFixture
{
protected:
	void SetUp () override
	{
		ValueFixture::SetUp ();
		value = new UMatrixValue;
		matrix = new PlugMatrix;
		// Borrowed from the value, so it must not be used once the value has been released or
		// replaced.
		host = hostOf (*value);
		ASSERT_NE (host, nullptr);
		host->setMatrix (matrix);
		host->setRowCount (5);
	}
	void TearDown () override
	{
		// The view exists only in tests that called attach. It goes first, then the value it
		// shows, and the matrix last, so the matrix outlasts both of its users.
		if (view)
			view->release ();
		value->release ();
		matrix->release ();
		ValueFixture::TearDown ();
	}
	void attach ()
	{
		// The view takes over a reference of its own to the shared definition.
		value->getDefinition ()->addRef ();
		view = new TableView (URect (0, 0, 200, 100), 0, 0, value->getDefinition (), nullptr, 16, 0);
		// Building the view may already ask for redraws; forgetting them lets the tests count from
		// zero.
		view->redrawn.clear ();
		view->invalidations = 0;
	}
	UPlugMatrixDef* def () { return value->getDefinition (); }

	UMatrixValue* value = nullptr;
	PlugMatrix* matrix = nullptr;
	IPlugMatrixHost* host = nullptr;
	TableView* view = nullptr;
	const URect cell {10, 20, 50, 36};
};

} // namespace

TEST (UMatrixValue, IsMadeByClassIDAndOffersTheHostInterface)
{
	const uint8 classID[16] = {0xB4, 0xE7, 0xB3, 0xC1, 0xC5, 0x72, 0x60, 0x4C,
	                           0x8E, 0xD7, 0x01, 0xE1, 0xDA, 0x03, 0x9A, 0xB6};
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (classID);
	ASSERT_NE (made, nullptr);
	auto* value = static_cast<UMatrixValue*> (castToCmObject (made));
	ASSERT_NE (value, nullptr);
	// The factory's pointer is the IValue side of the object, so a direct cast from it to the
	// class isn't used; castToCmObject finds the object first.
	EXPECT_EQ (made, static_cast<IValue*> (value));
	EXPECT_STREQ (value->className (), "UMatrixValue");
	EXPECT_TRUE (value->isKindOf ("UValue"));
	EXPECT_FALSE (value->isKindOf ("UIntValue"));

	const uint8 hostID[16] = {0x7F, 0x4E, 0x39, 0x27, 0x12, 0x5D, 0x30, 0x46,
	                          0x9A, 0x0A, 0x04, 0xBB, 0xC5, 0x8F, 0x9A, 0xAF};
	void* host = nullptr;
	EXPECT_EQ (made->queryInterface (hostID, &host), kResultOk);
	EXPECT_EQ (host, static_cast<IPlugMatrixHost*> (value));
	// One reference from creation and one from the query; the release below gives back the second.
	EXPECT_EQ (value->getRefCount (), 2);
	static_cast<FUnknown*> (host)->release ();

	auto* copy = static_cast<UMatrixValue*> (value->clone ());
	EXPECT_EQ (copy->getDefinition (), value->getDefinition ()) << "the copy shares the definition";
	copy->release ();
	made->release ();
}

TEST_F (MatrixTest, WithoutAViewTheValueReportsFromTheDefinitionsRowCount)
{
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (host->getSelectedRow (), -1);
	EXPECT_EQ (value->getMaxValue (), 4);
	EXPECT_EQ (value->getMinValue (), 0);
	EXPECT_EQ (host->getRowCount (), 5);
	EXPECT_FALSE (host->isRowSelected (0));
	// The selected row is kept by the view, so without one there is nothing to set. Both calls are
	// ignored, and the value stays 0 even though the host reports row -1.
	value->setIntValue (3);
	value->setMaxValue (9);
	EXPECT_EQ (value->getIntValue (), 0);
	EXPECT_EQ (host->getRowCount (), 5);

	host->setRowCount (0);
	EXPECT_EQ (value->getMaxValue (), -1) << "an empty table";

	// The attached view takes the definition's count.
	host->setRowCount (3);
	attach ();
	EXPECT_EQ (view->getRowCount (), 3);
}

TEST_F (MatrixTest, TheHostSteersTheViewsRowsAndSelection)
{
	attach ();
	host->setRowCount (5);
	EXPECT_EQ (view->redrawn, (std::vector<int32> {-1})) << "the current count only redraws";
	EXPECT_EQ (view->getRowCount (), 5);
	host->setRowCount (7);
	EXPECT_EQ (view->getRowCount (), 7);
	EXPECT_EQ (value->getMaxValue (), 6);

	view->redrawn.clear ();
	// Row 6 is the last of seven and row 7 is the first one outside. Of the negative rows only -1
	// is passed on; -2 is dropped.
	for (int32 row : {-1, 0, 6, 7, -2, 100})
		host->redrawRow (row);
	EXPECT_EQ (view->redrawn, (std::vector<int32> {-1, 0, 6})) << "rows outside the table are ignored";

	host->selectRow (4);
	EXPECT_TRUE (host->isRowSelected (4));
	EXPECT_EQ (host->getSelectedRow (), 4);
	EXPECT_EQ (value->getIntValue (), 4);
	value->setIntValue (2);
	EXPECT_EQ (value->getIntValue (), 2);
	// Row -1 stands for the whole table, both here and in deselectRow below.
	host->selectRow (-1);
	for (int32 row = 0; row < 7; row++)
		EXPECT_TRUE (view->isRowSelected (row));
	host->deselectRow (0);
	// Rows 1 to 6 are still selected, and the lowest of them is reported.
	EXPECT_EQ (host->getSelectedRow (), 1);
	host->deselectRow (-1);
	EXPECT_EQ (host->getSelectedRow (), -1);

	// The maximum is the last row's index, so 2 means three rows. With a view attached the call
	// takes effect, unlike in the test without one.
	value->setMaxValue (2);
	EXPECT_EQ (view->getRowCount (), 3);
}

TEST_F (MatrixTest, ScrollingToAnUnknownColumnGoesToColumnZero)
{
	def ()->addColumn ("name", UPlugColDef::kText, 0, nullptr);
	def ()->addColumn ("on", UPlugColDef::kCheckBox, 0, nullptr);
	attach ();
	host->scrollToCell ("on", 3);
	EXPECT_EQ (view->shown, std::make_pair (1, 3));
	// Names are compared with case, so "On" is as unknown as the null name below. The row is still
	// honoured; only the column falls back to 0.
	host->scrollToCell ("On", 4);
	EXPECT_EQ (view->shown, std::make_pair (0, 4));
	host->scrollToCell (nullptr, 2);
	EXPECT_EQ (view->shown, std::make_pair (0, 2));
}

TEST_F (MatrixTest, TextCellsAreEditedOnlyWhenTheirColumnAllowsIt)
{
	struct Case
	{
		int32 flags;
		bool textThere;
		bool taken;
	};
	const Case cases[] = {
	    {UPlugColDef::kText, true, false},                                  // not editable
	    {UPlugColDef::kText | UPlugColDef::kEditable, true, true},
	    {UPlugColDef::kText | UPlugColDef::kEditable, false, false},        // the plug-in has no text
	    {UPlugColDef::kText | UPlugColDef::kEditable | UPlugColDef::kDoubleClickEdit, true, false},  // single click
	    {UPlugColDef::kRowNumber | UPlugColDef::kEditable, true, false},
	};
	attach ();
	int32 row = 0;
	for (const Case& c : cases)
	{
		// A column gets its flags when it is added, so each case builds the column anew.
		def ()->removeAllColumns ();
		def ()->addColumn ("name", c.flags, 5, nullptr);
		matrix->texts.clear ();
		if (c.textThere)
			matrix->texts[{row, "name"}] = u"old";
		EXPECT_EQ (def ()->editCell (cell, 0, row, false), c.taken) << std::hex << c.flags;
		// Each case uses the next row, so an edit row left over from an earlier case can't be
		// mistaken for this one's.
		EXPECT_EQ (def ()->getEditRow () == row, c.taken) << std::hex << c.flags;
		row++;
	}
	EXPECT_FALSE (def ()->editCell (cell, 1, 2, false)) << "no such column";
}

TEST_F (MatrixTest, AnInPlaceEditWritesTheTextBackAndRedrawsTheRow)
{
	def ()->addColumn ("name", UPlugColDef::kText | UPlugColDef::kEditable, 5, nullptr);
	matrix->texts[{3, "name"}] = u"old";
	attach ();
	ASSERT_TRUE (def ()->editCell (cell, 0, 3, false));
	UStringValue* edit = def ()->getEditValue ();
	ASSERT_NE (edit, nullptr);
	EXPECT_EQ (textOf (edit), u"old");
	EXPECT_EQ (def ()->getEditColumn (), 0);
	EXPECT_EQ (def ()->getEditRow (), 3);

	view->redrawn.clear ();
	// The edit value reports its edit to the definition, which stores the text at the remembered
	// row and column through the plug-in and then redraws that row alone.
	edit->setStringAndEdit (u"new");
	EXPECT_EQ ((matrix->texts[{3, "name"}]), u"new");
	EXPECT_EQ (std::u16string (value->getCellText (3, "name")), u"new");
	EXPECT_EQ (view->redrawn, (std::vector<int32> {3}));

	matrix->failSets = true;
	view->redrawn.clear ();
	edit->setStringAndEdit (u"lost");
	// The redraw depends on the plug-in accepting the text; after a refusal the cell still holds
	// "new", so there is nothing to show.
	EXPECT_TRUE (view->redrawn.empty ());
}

TEST_F (MatrixTest, AClickTogglesTheFlagAndAFailedStoreRedrawsNothing)
{
	def ()->addColumn ("on", UPlugColDef::kCheckBox | UPlugColDef::kEditable, 0, nullptr);
	def ()->addColumn ("mark", UPlugColDef::kMark | UPlugColDef::kEditable | UPlugColDef::kDoubleClickEdit, 0, nullptr);
	// The flags have to exist beforehand, because a cell whose flag can't be read isn't toggled.
	matrix->flags[{1, "on"}] = false;
	matrix->flags[{1, "mark"}] = false;
	attach ();

	EXPECT_TRUE (def ()->editCell (cell, 0, 1, false));
	EXPECT_TRUE ((matrix->flags[{1, "on"}]));
	EXPECT_EQ (view->redrawn, (std::vector<int32> {1}));

	matrix->failSets = true;
	view->redrawn.clear ();
	// The answer says that the click was used, not that the flag was stored: the flag remains true
	// from the first click.
	EXPECT_TRUE (def ()->editCell (cell, 0, 1, false)) << "taken all the same";
	EXPECT_TRUE ((matrix->flags[{1, "on"}]));
	EXPECT_TRUE (view->redrawn.empty ());

	matrix->failSets = false;
	EXPECT_FALSE (def ()->editCell (cell, 1, 1, false)) << "a single click on a double-click column";
	EXPECT_FALSE (def ()->editCell (cell, 0, 4, false)) << "the plug-in has no flag there";
	// Writing through the value creates the missing flag in the plug-in, and the same click that
	// was refused above is now taken.
	EXPECT_EQ (value->setCellFlag (4, "on", true), kResultOk);
	EXPECT_TRUE (def ()->editCell (cell, 0, 4, false));
}

TEST_F (MatrixTest, DisablingRedrawsTheTableAndClicksThenDoNothing)
{
	def ()->addColumn ("on", UPlugColDef::kCheckBox | UPlugColDef::kEditable, 0, nullptr);
	matrix->flags[{0, "on"}] = false;
	attach ();
	static_cast<IValue*> (value)->setEnabled (false);
	EXPECT_EQ (view->invalidations, 1);
	// Only a real change of the enabled state redraws, so the count stays at 1 here and reaches 2
	// when the value is enabled again.
	static_cast<IValue*> (value)->setEnabled (false);
	EXPECT_EQ (view->invalidations, 1) << "no change, no redraw";

	EXPECT_FALSE (def ()->editCell (cell, 0, 0, false));
	EXPECT_FALSE ((matrix->flags[{0, "on"}]));

	static_cast<IValue*> (value)->setEnabled (true);
	EXPECT_EQ (view->invalidations, 2);
	EXPECT_TRUE (def ()->editCell (cell, 0, 0, false));
}

TEST_F (MatrixTest, CellsAreDrawnByColumnType)
{
	Icon* icon = new Icon;
	def ()->addColumn ("name", UPlugColDef::kText, 0x21, nullptr);
	def ()->addColumn ("#", UPlugColDef::kRowNumber, 0x4, nullptr);
	def ()->addColumn ("on", UPlugColDef::kCheckBox, 0, nullptr);
	def ()->addColumn ("mark", UPlugColDef::kMark, 0, nullptr);
	def ()->addColumn ("icon", UPlugColDef::kIcon, 0, icon);
	// The column keeps the icon alive from here on; it is still drawn further down.
	icon->release ();
	matrix->texts[{7, "name"}] = u"Kick";
	matrix->flags[{7, "on"}] = true;
	matrix->flags[{7, "mark"}] = false;
	matrix->flags[{7, "icon"}] = true;
	RecordingPort port;
	UScheme* scheme = new UScheme;
	scheme->setColor (14, UColor (uint32 (0xFF123456)), 0);
	// The main scheme is shared by the whole program, so it is set back to null at the end, or
	// later tests would see this colour.
	UScheme::setMainScheme (scheme);
	scheme->release ();

	EXPECT_FALSE (def ()->drawCell (port, cell, 0, 7)) << "no view";
	attach ();
	host->setRowCount (10);

	EXPECT_TRUE (def ()->drawCell (port, cell, 0, 7));
	EXPECT_EQ (port.strings.back (), u"Kick");
	// The first number is the 0x21 given to addColumn, which reaches the port unchanged.
	EXPECT_EQ (port.codes, std::make_pair (0x21, 3));
	EXPECT_FALSE (def ()->drawCell (port, cell, 0, 6)) << "no text";

	EXPECT_FALSE (def ()->drawCell (port, cell, 1, 7)) << "a row number answers false";
	// Rows count from 0 but are numbered from 1, so row 7 shows "8".
	EXPECT_EQ (port.strings.back (), u"8");

	EXPECT_TRUE (def ()->drawCell (port, cell, 2, 7));
	EXPECT_EQ (port.frames, 1) << "the box";
	EXPECT_GT (port.lines, 0) << "its mark";
	EXPECT_TRUE (port.pen.getColor () == UColor (18)) << "the mark of an enabled box";
	// Remembers the count so that a clear mark can be told from a missing flag: both add no lines,
	// but the first answers true and the second false.
	int32 lines = port.lines;
	EXPECT_TRUE (def ()->drawCell (port, cell, 3, 7));
	EXPECT_EQ (port.lines, lines) << "a clear mark draws nothing";
	EXPECT_FALSE (def ()->drawCell (port, cell, 3, 8)) << "no flag";
	// A set mark takes the table's colour of its row.
	matrix->flags[{7, "mark"}] = true;
	EXPECT_TRUE (def ()->drawCell (port, cell, 3, 7));
	EXPECT_TRUE (port.pen.getColor () == def ()->getColor (UMatrixClient::kSortedTextColor));
	view->selectRow (7);
	EXPECT_TRUE (def ()->drawCell (port, cell, 3, 7));
	EXPECT_TRUE (port.pen.getColor () == def ()->getColor (UMatrixClient::kSelectTextColor));

	// 40 x 16 cell, 9 x 4 icon: halves cut toward zero.
	EXPECT_TRUE (def ()->drawCell (port, cell, 4, 7));
	ASSERT_EQ (port.bitmaps.size (), 1u);
	// Width and height are halved one by one: 40 / 2 - 9 / 2 is 20 - 4 = 16, giving x = 26, where
	// (40 - 9) / 2 would give 15. Down it is 8 - 2 = 6, giving y = 26.
	EXPECT_EQ (port.at.point, Point (10 + (20 - 4), 20 + (8 - 2)));
	EXPECT_EQ (port.bitmapMode, 0);
	EXPECT_FALSE (def ()->drawCell (port, cell, 5, 7)) << "no such column";

	// Disabled, texts take the scheme's colour 14.
	EXPECT_FALSE (port.font.getColor () == UColor (uint32 (0xFF123456)));
	static_cast<IValue*> (value)->setEnabled (false);
	EXPECT_TRUE (def ()->drawCell (port, cell, 0, 7));
	EXPECT_TRUE (port.font.getColor () == UColor (uint32 (0xFF123456)));
	UScheme::setMainScheme (nullptr);
}

TEST_F (MatrixTest, ASelectedRowIsStoredPastTheViewAndReportedAsAnEdit)
{
	Owner owner;
	value->setOwner (&owner, 1, false);
	attach ();
	// The view's selection reaches the definition, which reports it.
	view->selectRow (2);
	EXPECT_EQ (owner.edits, 1);
	EXPECT_EQ (owner.lastChanged, static_cast<CmObject*> (value));
	EXPECT_EQ (value->getIntValue (), 2);
}

TEST_F (MatrixTest, AViewOutlivingItsValueDrawsAndEditsNothing)
{
	def ()->addColumn ("name", UPlugColDef::kText | UPlugColDef::kEditable, 0, nullptr);
	matrix->texts[{0, "name"}] = u"x";
	attach ();
	// The view holds its own reference to the definition, so the definition outlives the value and
	// has to cope without it.
	value->release ();
	// Gives TearDown a value to release. From here def () is the new value's definition, which has
	// no columns, while the view still shows the old one; that is why both are asked below.
	value = new UMatrixValue;
	RecordingPort port;
	EXPECT_FALSE (view->getMatrixDef ()->drawCell (port, cell, 0, 0));
	EXPECT_FALSE (def ()->editCell (cell, 0, 0, false));
	EXPECT_TRUE (view->getMatrixDef ()->selectRow (0)) << "nothing to store";
}
