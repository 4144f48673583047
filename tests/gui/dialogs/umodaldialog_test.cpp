// The dialog window: which button becomes the default, shortcut letters and
// the keys that press buttons, the default look following the focus, and
// the standard button row.

#include "gui/dialogs/umodaldialog.h"

#include "gui/app/ucontrol.h"
#include "gui/app/ukeyrouting.h"
#include "gui/controls/uhelpbutton.h"
#include "gui/controls/utextbutton.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/draw/uscheme.h"
#include "gui/dialogs/ukeycode.h"

#include "dialogtesting.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <windows.h>

namespace {

// A text button that takes the shortcut it is given, unless it refuses all.
class LetterButton: public UTextButton
{
public:
	LetterButton (const URect& frame, const char8* title, bool accepts = true)
	: UTextButton (frame, nullptr, title, 0)
	, accepts (accepts)
	{}
	// A refused key leaves shortcut as it was built, so getShortcutKey goes on reporting that
	// there is none.
	bool setShortcutKey (const UKeyCode& key) override
	{
		if (!accepts)
			return false;
		shortcut = key;
		return true;
	}
	// Only the character decides the answer: a key code that has just a virtual key counts as no
	// shortcut.
	bool getShortcutKey (UKeyCode& key) override
	{
		key = shortcut;
		return shortcut.character != 0;
	}

	UKeyCode shortcut;
	bool accepts;
};

// Notes each edit it is told of: the value's tag, negative when the value
// was not at its maximum.
class PressLog: public CmObject
{
public:
	// A press on a button with tag 2 is noted as 2, and a change that leaves it below its maximum
	// as -2. Senders other than a UValue and messages other than kChanged are passed over.
	void objectChanged (CmObject* object, int32 message) override
	{
		if (UValue* value = dynamic_cast<UValue*> (object))
			if (message == UValue::kChanged)
				presses.push_back (value->getIntValue () == value->getMaxValue () ? value->getTag () : -value->getTag ());
	}
	std::vector<int32> presses;
};

// The first help button in the view's tree, or null.
UHelpButton* findHelpButton (UView* view)
{
	// Searches depth first, so a help button inside an earlier subview is found before one in a
	// later sibling. The static cast relies on the isKindOf check before it.
	for (UView* sub : view->getSubviews ())
	{
		if (sub->isKindOf ("UHelpButton"))
			return static_cast<UHelpButton*> (sub);
		if (UHelpButton* found = findHelpButton (sub))
			return found;
	}
	return nullptr;
}

// The size matters to the tests: the help button's expected frame is worked out from the height of
// 120, and the button row tests put content in it that ends at 110.
UModalDialog* makeDialog ()
{
	return new UModalDialog (URect (0, 0, 300, 120), 0, u"Dialog");
}

} // namespace

// Each case builds the same dialog, shows it and asks which button was chosen. The choice is read
// after show, which also has to move the focus and use up the mark.
TEST_F (DialogTest, DefaultButtonIsTheMarkedOneElseTheLowestThenLeftmost)
{
	struct Case
	{
		const char* name;
		int32 markedIndex;  // -1: none marked
		int32 expected;
	};
	// Buttons 0 and 1 end at the same height; 2 ends lowest but 3 is not a button.
	for (Case c : {Case {"marked", 1, 1}, Case {"lowest", -1, 2}})
	{
		SCOPED_TRACE (c.name);
		UModalDialog* dialog = makeDialog ();
		// The numbers are left, top, right and bottom, so Right and Left end at 32 and Low at 42.
		// Without a mark Low must win, although it is neither the first added nor the leftmost.
		LetterButton* buttons[] = {new LetterButton (URect (110, 10, 180, 32), "Right"),
		                           new LetterButton (URect (10, 10, 80, 32), "Left"),
		                           new LetterButton (URect (200, 20, 280, 42), "Low")};
		// The buttons sit one level down, so the search for a default has to look inside subviews
		// and not just at the dialog's own children.
		UView* box = new UView (URect (0, 40, 300, 100), "box");
		for (LetterButton* button : buttons)
			box->addView (button);
		dialog->addView (box);
		// This view ends at 119, below the box and all its buttons. It would be picked if the
		// search went by position without checking for a button.
		dialog->addView (new UView (URect (0, 100, 10, 119), "not a button"));
		if (c.markedIndex >= 0)
			buttons[c.markedIndex]->setDefaultControl (true);

		ASSERT_TRUE (dialog->show ());
		EXPECT_EQ (dialog->getDefaultButton (), buttons[c.expected]);
		EXPECT_TRUE (buttons[c.expected]->hasDefaultLook ());
		EXPECT_FALSE (buttons[c.expected]->isDefaultControl ()) << "the mark is used up";
		EXPECT_EQ (dialog->getFocusView (), buttons[c.expected]) << "the default button takes the focus";
		dialog->closeWindow ();
	}

	// Without the marked button a tie in height goes to the leftmost.
	UModalDialog* dialog = makeDialog ();
	// Right is added first, so the order of adding would give the wrong answer. Both end at 32 and
	// only the left edge, 10 against 110, decides.
	LetterButton* right = new LetterButton (URect (110, 10, 180, 32), "Right");
	LetterButton* left = new LetterButton (URect (10, 10, 80, 32), "Left");
	dialog->addView (right);
	dialog->addView (left);
	ASSERT_TRUE (dialog->show ());
	EXPECT_EQ (dialog->getDefaultButton (), left);
	dialog->closeWindow ();
}

// Each button should get the first letter of its title that no earlier button holds, in lower
// case. The cases depend on each other, so changing a title or the order changes what the later
// ones expect.
TEST_F (DialogTest, ButtonsGetTheFirstFreeLetterOfTheirTitle)
{
	UModalDialog* dialog = makeDialog ();
	struct Case
	{
		const char8* title;
		bool accepts;
		char16 expected;
	};
	// Save takes s, so Skip moves on to k, and Sik finds s gone and takes i. Open refuses its
	// letter, which leaves o free for Other. The title without letters gets nothing. SKIP finds s,
	// k and i taken whatever their case and ends with p.
	Case cases[] = {
	    {"Save", true, u's'},     {"Skip", true, u'k'},     {"Sik", true, u'i'},
	    {"Open", false, 0},       {"Other", true, u'o'},    {"1 2 ...", true, 0},
	    {"SKIP", true, u'p'},
	};
	std::vector<LetterButton*> buttons;
	// Buttons are 40 wide at steps of 42, so the seventh ends at 6 * 42 + 40 = 292 and still fits
	// the dialog's width of 300.
	int32 x = 0;
	for (const Case& c : cases)
	{
		buttons.push_back (new LetterButton (URect (x, 10, x + 40, 32), c.title, c.accepts));
		dialog->addView (buttons.back ());
		x += 42;
	}
	ASSERT_TRUE (dialog->show ());
	for (size_t i = 0; i < buttons.size (); i++)
	{
		SCOPED_TRACE (cases[i].title);
		EXPECT_EQ (buttons[i]->shortcut.character, cases[i].expected);
		// The shortcut is held as a character alone; the virtual key stays 0 even for a button
		// that got a letter.
		EXPECT_EQ (buttons[i]->shortcut.virtualKey, 0);
	}
	dialog->closeWindow ();
}

TEST_F (DialogTest, ShortcutLetterPressesItsButtonAndLetsItGoAgain)
{
	UModalDialog* dialog = makeDialog ();
	// The log is owned by the test and told of both buttons' changes, so it is released only after
	// the dialog has been closed.
	PressLog* log = new PressLog;
	LetterButton* save = new LetterButton (URect (10, 10, 80, 32), "Save");
	LetterButton* skip = new LetterButton (URect (90, 10, 160, 32), "Skip");
	save->setValueOwner (log, 1);
	skip->setValueOwner (log, 2);
	dialog->addView (save);
	dialog->addView (skip);
	ASSERT_TRUE (dialog->show ());

	EXPECT_TRUE (dialog->onKeyDown (UKeyCode (u'k', 0, 0)));
	// 'S' is 83, so the virtual key sent is 163. It has to match the lower-case s that Save was
	// given, with no character in the key code.
	EXPECT_TRUE (dialog->onKeyDown (UKeyCode (0, 'S' + 80, 0))) << "a letter key given by its virtual key";
	// Both entries are positive, so each button stood at its maximum when the log was told. The
	// way back to the minimum adds no entry, or a -2 and a -1 would show up here.
	EXPECT_EQ (log->presses, (std::vector<int32> {2, 1}));
	EXPECT_EQ (skip->getValueInt (), 0) << "back at its minimum";
	EXPECT_FALSE (dialog->onKeyDown (UKeyCode (u'x', 0, 0)));
	EXPECT_FALSE (dialog->onKeyDown (UKeyCode (u'k', 0, UKeyCode::kControl))) << "Ctrl+K is no shortcut";
	// The two keys that were turned down must not have pressed anything on the way.
	EXPECT_EQ (log->presses.size (), 2u);

	// Return presses the default button (the lowest-left one, Save) and
	// leaves it pressed.
	EXPECT_TRUE (dialog->onKeyDown (UKeyCode (0, kKeyReturn, 0)));
	EXPECT_EQ (log->presses.back (), 1);
	EXPECT_EQ (save->getValueInt (), save->getValueMax ());
	dialog->closeWindow ();
	log->release ();
}

// Here the key takes the whole way through the message loop, instead of being handed to onKeyDown.
// The queued steps run while runModal is busy: first the typed D, then the close that lets
// runModal return.
TEST_F (DialogTest, TypedShortcutPressesTheButtonInTheModalLoop)
{
	UModalDialog* dialog = makeDialog ();
	TestDialogController* controller = new TestDialogController;
	dialog->setController (controller);
	LetterButton* keep = new LetterButton (URect (10, 10, 80, 32), "Keep");
	LetterButton* drop = new LetterButton (URect (90, 10, 160, 32), "Drop");
	// With the dialog as the owner of the values, a press is passed on to the controller, which
	// notes the tag. Only 8, the tag of Drop, may arrive.
	keep->setValueOwner (dialog, 7);
	drop->setValueOwner (dialog, 8);
	dialog->addView (keep);
	dialog->addView (drop);
	then ([] { testing_::typeKey ('D'); });
	then ([dialog] { dialog->close (); });
	dialog->runModal ();
	// The press reached the controller through the dialog.
	EXPECT_EQ (controller->changes, (std::vector<int32> {8}));
	// The run's reference went with the close; ours goes here.
	dialog->release ();
	controller->release ();
}

// However the run ended, releaseAfterRun leaves the dialog closed and holding
// none of the run's or the caller's references.
TEST_F (DialogTest, ReleaseAfterRunLetsGoOfTheCallersReferenceHoweverTheRunEnded)
{
	enum class End
	{
		ClosedInTheLoop,
		LoopStoppedWithItOpen,
		NeverRan
	};
	for (End end : {End::ClosedInTheLoop, End::LoopStoppedWithItOpen, End::NeverRan})
	{
		SCOPED_TRACE (static_cast<int> (end));
		UModalDialog* dialog = makeDialog ();
		dialog->addRef ();  // the test's own, to look at the count
		// One case sets gController to null to stop the loop, so the running controller is kept
		// here and put back straight after the run.
		UController* running = gController;
		// The three endings are a close from inside the loop, a loop that stops while the dialog
		// is still open, and a run that never starts because idle work is suspended.
		if (end == End::ClosedInTheLoop)
			then ([dialog] { dialog->close (); });
		else if (end == End::LoopStoppedWithItOpen)
			gController = nullptr;  // nothing runs the loop: it ends at once
		else
			application.suspendIdle (true);  // no run at all
		dialog->runModal ();
		gController = running;
		application.suspendIdle (false);
		// Only the stopped loop leaves the dialog marked as still in its modal loop, so
		// releaseAfterRun has to cope with both states.
		EXPECT_EQ (dialog->isInModalLoop (), end == End::LoopStoppedWithItOpen);

		dialog->releaseAfterRun ();
		EXPECT_TRUE (dialog->hasWindowFlag (UWindow::kClosing));
		// The count began with the caller's reference and the addRef above. One left means that
		// releaseAfterRun gave up the caller's reference and that nothing taken for the run
		// remains.
		EXPECT_EQ (dialog->getRefCount (), 1) << "only the test's own is left";
		dialog->release ();
	}
}

TEST_F (DialogTest, DefaultLookFollowsTheFocusedButton)
{
	UModalDialog* dialog = makeDialog ();
	// First ends at 82 and Second at 32, so First becomes the default by position, even though it
	// is further left as well.
	LetterButton* first = new LetterButton (URect (10, 60, 80, 82), "First");
	LetterButton* second = new LetterButton (URect (90, 10, 160, 32), "Second");
	UView* other = new UView (URect (200, 10, 220, 30), "other");
	dialog->addView (first);
	dialog->addView (second);
	dialog->addView (other);
	ASSERT_TRUE (dialog->show ());
	ASSERT_EQ (dialog->getDefaultButton (), first);

	// Sends the dialog the focus messages by hand, so each step can be checked by itself without
	// moving the real focus. The dialog must answer 1 for each, and the message is released here
	// by its sender.
	auto tell = [dialog] (const char8* id, UView* view) {
		FMessage* message = new FMessage (id);
		message->setObject ("View", view, false);
		EXPECT_EQ (dialog->handleMessage (message), 1);
		message->release ();
	};
	tell ("OnViewLooseFocus", first);
	tell ("OnViewTakeFocus", second);
	EXPECT_TRUE (second->hasDefaultLook ());
	EXPECT_FALSE (first->hasDefaultLook ());
	// Between losing and taking the focus Second has already dropped its look. First gets its own
	// back only when a view that is no button takes the focus.
	tell ("OnViewLooseFocus", second);
	EXPECT_FALSE (second->hasDefaultLook ());
	tell ("OnViewTakeFocus", other);
	EXPECT_TRUE (first->hasDefaultLook ()) << "the default button gets its look back";
	// Only the look has wandered: the dialog's default button stayed First all the time.
	EXPECT_EQ (dialog->getDefaultButton (), first);
	dialog->closeWindow ();
}

TEST_F (DialogTest, ButtonRowSitsBelowTheContentWithOkFirstAndTheControllersName)
{
	struct Case
	{
		const char* name;
		int32 cancelTag;
		std::u16string actionName;
		const char8* expectedAction;
	};
	// An empty name from the controller gives the standard title OK, while Upload replaces it. The
	// tag -2 asks for a row without Cancel.
	for (const Case& c : {Case {"OK and Cancel", -1, u"", "OK"}, Case {"renamed, no Cancel", -2, u"Upload", "Upload"}})
	{
		SCOPED_TRACE (c.name);
		UModalDialog* dialog = makeDialog ();
		TestDialogController* controller = new TestDialogController;
		controller->actionName = c.actionName;
		dialog->setController (controller);
		UView* content = new UView (URect (10, 10, 290, 110), "content");
		dialog->addView (content);
		UPoint first;
		dialog->addButtonRow (1, c.cancelTag, nullptr, &first);

		UControl* action = UModalDialog::findControlByTag (dialog, 1);
		// Cancel is searched under -1 in both cases, so the second one proves that no such button
		// was made.
		UControl* cancel = UModalDialog::findControlByTag (dialog, -1);
		ASSERT_NE (action, nullptr);
		EXPECT_EQ (cancel != nullptr, c.cancelTag == -1);
		EXPECT_STREQ (action->getName ().text8 (), c.expectedAction);
		// The row makes its action button the default at once; the dialog has not been shown here.
		EXPECT_EQ (dialog->getDefaultButton (), action);
		EXPECT_EQ (controller->count ("EnquireActionButtonName"), 1u);

		// localToWindow changes the point in place. Starting from the button's own corner at 0, 0
		// it yields the corner in window coordinates, which is what addButtonRow reported in
		// first.
		UPoint origin (0, 0);
		action->localToWindow (origin);
		EXPECT_EQ (first.point, origin.point);
		EXPECT_GE (origin.point.y, 110) << "below the content";
		EXPECT_LE (origin.point.y + action->getHeight (), dialog->getHeight ()) << "inside the dialog";
		if (cancel)
		{
			UPoint cancelOrigin (0, 0);
			cancel->localToWindow (cancelOrigin);
			EXPECT_GT (cancelOrigin.point.x, origin.point.x) << "OK comes first";
			EXPECT_LE (cancelOrigin.point.x + cancel->getWidth (), dialog->getWidth ());
		}
		dialog->closeWindow ();
		controller->release ();
	}
}

TEST_F (DialogTest, TheControllersFocusOptionsKeepEachButtonOutOfNavigation)
{
	struct Case
	{
		std::vector<std::string> options;
		bool actionExcluded;
		bool cancelExcluded;
	};
	// All four combinations are tried, so an option that also reached the other button would be
	// noticed.
	const Case cases[] = {{{}, false, false},
	                      {{"actionFocusNoRemote"}, true, false},
	                      {{"cancelFocusNoRemote"}, false, true},
	                      {{"actionFocusNoRemote", "cancelFocusNoRemote"}, true, true}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (testing::PrintToString (c.options));
		UModalDialog* dialog = makeDialog ();
		TestDialogController* controller = new TestDialogController;
		controller->options = c.options;
		dialog->setController (controller);
		dialog->addView (new UView (URect (10, 10, 290, 110), "content"));
		dialog->addButtonRow (1, -1, nullptr);
		UControl* action = UModalDialog::findControlByTag (dialog, 1);
		UControl* cancel = UModalDialog::findControlByTag (dialog, -1);
		ASSERT_NE (action, nullptr);
		ASSERT_NE (cancel, nullptr);
		EXPECT_EQ (action->isNavigationExcluded (), c.actionExcluded);
		EXPECT_EQ (cancel->isNavigationExcluded (), c.cancelExcluded);
		dialog->closeWindow ();
		controller->release ();
	}
}

TEST_F (DialogTest, TheSchemesButtonsOnContentOptionPutsTheRowOverTheContentsFoot)
{
	// Values other than 1 leave the row below the content.
	for (int32 value : {0, 1, 2})
	{
		SCOPED_TRACE (value);
		// The option is set on a clone, since a change to the main scheme would reach the other
		// tests too.
		TRefHolder<UScheme> scheme (static_cast<UScheme*> (UScheme::getMainScheme ()->clone ()), false);
		scheme->setOption ("styleDialogButtonsOnContent", value);
		UModalDialog* dialog = makeDialog ();
		// The scheme has to be in place before addButtonRow, which lays out the row by its option
		// and metrics.
		dialog->setScheme (scheme);
		dialog->addView (new UView (URect (10, 10, 290, 110), "content"));
		dialog->addButtonRow (1, -1, nullptr);
		UControl* action = UModalDialog::findControlByTag (dialog, 1);
		ASSERT_NE (action, nullptr);
		const int32 my = scheme->getMetric (21);
		UPoint origin (0, 0);
		action->localToWindow (origin);
		const int32 bottom = origin.point.y + action->getHeight ();
		if (value == 1)
		{
			// The dialog started at 120 and shrinks to 110, where the content ends. The buttons
			// lie over the content, with their lower edge one margin above that line.
			EXPECT_EQ (dialog->getHeight (), 110) << "the dialog keeps the content's height";
			EXPECT_EQ (bottom, 110 - my) << "one margin above the content's foot";
		}
		else
		{
			// With a margin of 8 and buttons 20 high, the row would start at 118 and end at 138,
			// and the dialog would become 146 high.
			EXPECT_EQ (origin.point.y, 110 + my) << "one margin below the content";
			EXPECT_EQ (dialog->getHeight (), bottom + my);
		}
		dialog->closeWindow ();
	}
}

TEST_F (DialogTest, HelpButtonsComeOnlyWithOnlineHelp)
{
	// An instance left by an earlier test would bring the help buttons back, so it is removed
	// before the first half.
	UOnlineHelp::terminate ();
	UModalDialog* dialog = makeDialog ();
	dialog->addHelpButton ("dialog.topic");
	UModalDialog* row = makeDialog ();
	row->addButtonRow (1, -1, "row.topic");
	EXPECT_EQ (findHelpButton (dialog), nullptr) << "no online help, no help button";
	EXPECT_EQ (findHelpButton (row), nullptr);
	dialog->closeWindow ();
	row->closeWindow ();

	// The online help exists once initialised, even without a help map.
	UOnlineHelp::initialize ();
	ASSERT_NE (UOnlineHelp::getInstance (), nullptr);
	dialog = makeDialog ();
	dialog->addHelpButton ("dialog.topic");
	UHelpButton* help = findHelpButton (dialog);
	ASSERT_NE (help, nullptr);
	EXPECT_STREQ (help->getHelpLocator (), "dialog.topic");
	UScheme* scheme = dialog->getScheme ();
	int32 m = scheme->getMetric (0);
	// The button sits in the lower left corner, metric 0 away from both edges, with metric 1 as
	// its height and metric 2 as its width. For 10, 20 and 60 the frame would be 10, 90, 70, 110.
	EXPECT_EQ (help->getFrame ().rect, Rect (m, 120 - m - scheme->getMetric (1), m + scheme->getMetric (2), 120 - m));
	// Attached to the left and bottom edges, the button keeps its corner when the dialog changes
	// its height.
	EXPECT_EQ (help->getAttachment (), static_cast<uint32> (UView::kAttachLeft | UView::kAttachBottom));
	dialog->closeWindow ();

	row = makeDialog ();
	row->addView (new UView (URect (10, 10, 290, 110), "content"));
	row->addButtonRow (1, -1, "row.topic");
	help = findHelpButton (row);
	ASSERT_NE (help, nullptr);
	EXPECT_STREQ (help->getHelpLocator (), "row.topic");
	UControl* action = UModalDialog::findControlByTag (row, 1);
	ASSERT_NE (action, nullptr);
	UPoint helpOrigin (0, 0);
	UPoint actionOrigin (0, 0);
	help->localToWindow (helpOrigin);
	action->localToWindow (actionOrigin);
	// In a row the left margin is metric 20, unlike the metric 0 used for a help button added
	// alone.
	EXPECT_EQ (helpOrigin.point.x, scheme->getMetric (20)) << "at the left end of the row";
	EXPECT_GE (actionOrigin.point.x - (helpOrigin.point.x + help->getWidth ()), 4 * m) << "room between them";
	EXPECT_EQ (help->getAttachment (), static_cast<uint32> (UView::kAttachLeft | UView::kAttachBottom));
	row->closeWindow ();
	// The online help is shared by the whole program, so it is taken down again for the tests that
	// follow.
	UOnlineHelp::terminate ();
	UOnlineHelp::forgetHtmlHelp ();
}
