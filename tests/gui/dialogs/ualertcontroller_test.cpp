// Alert boxes built from the "AlertBox" template (the built-in one, or a
// skin's) and run modally under scripted input; the alert service of the
// class factory; the platform's own message box.

#include "gui/dialogs/ualertcontroller.h"

#include "base/fclassregistry.h"
#include "gui/app/uapp.h"
#include "gui/app/ucontrol.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/dialogs/unativemessagebox.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "gui/views/utextview.h"
#include "gui/draw/utextlayout.h"
#include "gui/draw/ufont.h"

#include "dialogtesting.h"
#include "winposix/testing.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace {

// Null when there is no desktop, no modal window or no control with the tag. It is useful only
// from a queued step, as the alert exists just while showAlert runs.
UControl* alertControl (int32 tag)
{
	UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
	return dialog ? UModalDialog::findControlByTag (dialog, tag) : nullptr;
}

std::string titleOf (int32 tag)
{
	UControl* control = alertControl (tag);
	return control ? control->getName ().text8 () : "<none>";
}

// The skin's builder for one test: a fresh process-wide builder, the
// previous one back afterwards.
class SkinBuilder
{
public:
	// The member initializer copies the current builder before the body replaces it; swapping the
	// two would lose the previous one.
	explicit SkinBuilder (const char8* description) : saved (UIWizard::instance)
	{
		UIWizard::instance = new UIWizard;
		UIWizard::instance->addDescriptionText (description);
	}
	// Drops the builder made for the test, then restores the saved pointer, so the object has to
	// outlive the alerts that should use the skin.
	~SkinBuilder ()
	{
		UIWizard::instance->release ();
		UIWizard::instance = saved;
	}

private:
	UIWizard* saved;
};

} // namespace

TEST_F (DialogTest, AlertAnswersTheButtonPressedAndZeroOnEscape)
{
	// Buttons answer with their position from 1 to 3. Escape and a close request answer 0, which
	// no button uses.
	struct Case
	{
		const char* name;
		std::function<void ()> input;
		int32 expected;
	};
	Case cases[] = {
	    {"Escape", [] { winposix::testing::typeKey (VK_ESCAPE); }, 0},
	    {"Return presses the first", [] { winposix::testing::typeKey (VK_RETURN); }, 1},
	    {"click on the second", [this] { clickOn (alertControl (UAlertController::kButton2Tag)); }, 2},
	    {"click on the third", [this] { clickOn (alertControl (UAlertController::kButton3Tag)); }, 3},
	    {"the close request", [] { frontDialog ()->requestClose (); }, 0},
	};
	for (Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		// The input has to be queued first: showAlert runs its own loop and returns only once the
		// alert has been answered.
		then (c.input);
		EXPECT_EQ (UAlertController::showAlert (u"Replace it?", UAlertController::kQuestion, u"Yes", u"No", u"Later",
		                                        nullptr),
		           c.expected);
		// No modal window may be left behind, or the next case would address the wrong dialog.
		EXPECT_EQ (frontDialog (), nullptr);
	}
}

TEST_F (DialogTest, AlertShowsItsButtonsWithTheirTitlesAndOkForANullTitle)
{
	struct Case
	{
		const char16* first;
		const char16* second;
		std::vector<std::string> titles;  // buttons 1 to 3
	};
	// Null and empty differ by position: a null first title becomes "OK", while a second title
	// that is null or empty leaves the button out, as the "Retry" case shows.
	Case cases[] = {
	    {nullptr, nullptr, {"OK", "<none>", "<none>"}},
	    {u"Yes", u"No", {"Yes", "No", "<none>"}},
	    {u"Retry", u"", {"Retry", "<none>", "<none>"}},
	};
	for (const Case& c : cases)
	{
		std::vector<std::string> seen;
		// Starts as true so that the false expected below proves the queued step ran and looked.
		bool checkBox = true;
		then ([&] {
			// Tags 101 to 103 are buttons 1 to 3, in the order of the expected titles.
			for (int32 tag : {101, 102, 103})
				seen.push_back (titleOf (tag));
			checkBox = alertControl (UAlertController::kNotAgainTag) != nullptr;
			winposix::testing::typeKey (VK_RETURN);
		});
		EXPECT_EQ (UAlertController::showAlert (u"Message", UAlertController::kWarning, c.first, c.second, nullptr,
		                                        nullptr),
		           1);
		EXPECT_EQ (seen, c.titles);
		EXPECT_FALSE (checkBox) << "no flag, no check box";
	}
}

// Texts of languages outside the system code page reach the views as they
// are: the message and every button title.
TEST_F (DialogTest, AlertTextsKeepTheirCharactersInEveryLanguage)
{
	// Written as escapes, so the characters do not depend on the encoding the compiler assumes for
	// the source.
	const std::u16string message = u"\u4E00\u90E8\u306E\u30D5\u30A1\u30A4\u30EB";
	std::vector<std::u16string> seen;
	then ([&] {
		for (int32 tag : {101, 102})
		{
			UControl* control = alertControl (tag);
			seen.push_back (control ? std::u16string (control->getName ().text16 ()) : u"<none>");
		}
		winposix::testing::typeKey (VK_RETURN);
	});
	EXPECT_EQ (UAlertController::showAlert (message.c_str (), UAlertController::kQuestion, u"\u306F\u3044",
	                                        u"\u3044\u3044\u3048", nullptr, nullptr),
	           1);
	EXPECT_EQ (seen, (std::vector<std::u16string> {u"\u306F\u3044", u"\u3044\u3044\u3048"}));

	// A controller made directly, without running an alert, is enough here: createView hands out
	// the message view by name, and its text can be read unshown.
	UAlertController controller (message.c_str (), nullptr, UAlertController::kQuestion, nullptr, nullptr, nullptr,
	                             nullptr);
	UView* view = controller.createView ("message", nullptr);
	ASSERT_NE (view, nullptr);
	auto* text = dynamic_cast<UTextView*> (view);
	ASSERT_NE (text, nullptr);
	EXPECT_EQ (std::u16string (text->getText ().text16 ()), message);
	// The view was never put into a window, so the test releases it itself.
	view->release ();
}

// The message keeps a margin from the alert's right edge, and a long text is
// wrapped into lines that are drawn, not cut at the view's edge.
TEST_F (DialogTest, AlertMessageKeepsClearOfTheRightEdgeAndWrapsLongTexts)
{
	struct Seen
	{
		int32 windowWidth = 0;
		URect message;  // in the window
		int32 inkRows = 0;  // rows of the message's lower half with text pixels
	};
	// Shows one alert with the text, measures it from inside its loop and dismisses it with
	// Return. The measurements have to be taken there, since the window is gone when showAlert
	// returns.
	auto show = [this] (const std::u16string& text) {
		Seen seen;
		then ([&seen] {
			UWindow* dialog = frontDialog ();
			// Held in a std::function with a spelled-out return type so that the lambda can call
			// itself. It searches depth first and stops at the first text view.
			std::function<UTextView* (UView*)> find = [&find] (UView* view) -> UTextView* {
				if (auto* text = dynamic_cast<UTextView*> (view))
					return text;
				for (UView* sub : view->getSubviews ())
					if (UTextView* found = find (sub))
						return found;
				return nullptr;
			};
			UTextView* message = dialog ? find (dialog) : nullptr;
			if (message)
			{
				seen.windowWidth = dialog->getWidth ();
				// The view's own origin is mapped to window coordinates, since both the margin and
				// the pixel lookup are measured from the window's corner.
				UPoint topLeft (0, 0);
				message->localToWindow (topLeft);
				seen.message = URect (topLeft.point.x, topLeft.point.y, topLeft.point.x + message->getWidth (),
				                      topLeft.point.y + message->getHeight ());
#ifndef _WIN32
				std::vector<uint32_t> pixels;
				int width = 0, height = 0;
				const Rect& r = seen.message.rect;
				// The bounds check keeps the row-major index, y * width + x, inside the pixel
				// array when the picture is smaller than the message's frame.
				if (winposix::testing::readWindowPixels (dialog->getNativeHandle (), pixels, width, height) &&
				    r.right <= width && r.bottom <= height)
				{
					// The bottom right pixel of the message stands for the background; this relies
					// on no text reaching that corner.
					uint32_t background = pixels[(r.bottom - 1) * width + r.right - 1];
					// Only the lower half is scanned, as a text cut after its first line would
					// still leave ink at the top. The break counts a row once, however many text
					// pixels it has.
					for (int y = (r.top + r.bottom) / 2; y < r.bottom; y++)
						for (int x = r.left; x < r.right; x++)
							if (pixels[y * width + x] != background)
							{
								seen.inkRows++;
								break;
							}
				}
#endif
			}
			winposix::testing::typeKey (VK_RETURN);
		});
		EXPECT_EQ (UAlertController::showAlert (text.c_str (), UAlertController::kQuestion, u"Yes", u"No", nullptr,
		                                        nullptr),
		           1);
		return seen;
	};

	// A short text gives the reference height that the long one is compared with.
	Seen retry = show (u"Some files could not be uploaded. Do you want to retry?");
	ASSERT_GT (retry.message.rect.getWidth (), 0) << "no message view";
	// In a window 400 wide, for example, the message would have to end at 390 or before.
	EXPECT_GE (retry.windowWidth - retry.message.rect.right, 10);

	std::u16string paragraph;
	// The sentence has 44 characters, so the paragraph has 1760, far too many for one line within
	// the 800 allowed below.
	for (int i = 0; i < 40; i++)
		paragraph += u"The file could not be opened in its folder. ";
	Seen shown = show (paragraph);
	ASSERT_GT (shown.message.rect.getWidth (), 0) << "no message view";
	EXPECT_LE (shown.message.rect.getWidth (), 800);
	EXPECT_GE (shown.windowWidth - shown.message.rect.right, 10);
	// The short text keeps the least height of the template's area.
	EXPECT_GT (shown.message.rect.getHeight (), 2 * retry.message.rect.getHeight ()) << "not wrapped into lines";
#ifndef _WIN32
	EXPECT_GT (shown.inkRows, 0) << "the lines below the first are not drawn";
#endif
}

// The flag is written by clicks and not when the alert closes. The last case also shows that the
// box starts unticked although the flag is true: the first click ticks it, the second unticks it
// and leaves false. Had it started ticked, two clicks would have ended at true.
TEST_F (DialogTest, CheckBoxSetsTheFlagOnlyWhenTouched)
{
	struct Case
	{
		const char* name;
		bool before;
		int clicks;
		bool after;
	};
	for (Case c : {Case {"untouched", true, 0, true}, Case {"ticked", false, 1, true},
	               Case {"ticked and unticked", true, 2, false}})
	{
		SCOPED_TRACE (c.name);
		bool flag = c.before;
		std::string text;
		// Clicks and Return are queued as separate steps, so the clicks are dealt with before the
		// alert is dismissed.
		then ([&] {
			text = titleOf (UAlertController::kNotAgainTag);
			for (int i = 0; i < c.clicks; i++)
				clickOn (alertControl (UAlertController::kNotAgainTag));
		});
		then ([] { winposix::testing::typeKey (VK_RETURN); });
		EXPECT_EQ (UAlertController::showAlert (u"Go on?", UAlertController::kQuestion, u"Yes", u"No", nullptr, &flag),
		           1);
		EXPECT_EQ (flag, c.after);
		EXPECT_EQ (text, "Please, don't ask again.");
	}
}

TEST_F (DialogTest, AlertAnswersTheTemplateConditions)
{
	// The two controllers differ in each argument a condition depends on. The first is a question
	// with a second button and a flag; the second has a third button, no flag and the type 7,
	// which matches none of the three type conditions.
	bool flag = false;
	UAlertController& question =
	    *new UAlertController (u"m", nullptr, UAlertController::kQuestion, nullptr, u"No", nullptr, &flag);
	UAlertController& other = *new UAlertController (u"m", nullptr, 7, u"A", nullptr, u"C", nullptr);
	struct Case
	{
		const char8* name;
		bool question;
		bool other;
	};
	// The expected values follow from the arguments: neither controller was given a message view,
	// so "hasMessageView" is false for both, and an unknown name answers false instead of failing.
	// "skipAddStandardButtons" is true whatever the arguments.
	Case cases[] = {
	    {"skipAddStandardButtons", true, true}, {"hasButton2", true, false}, {"hasButton3", false, true},
	    {"hasNotAgainOption", true, false},     {"hasMessageView", false, false}, {"isWarning", false, false},
	    {"isQuestion", true, false},            {"isInformation", false, false}, {"unknown", false, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.name);
		EXPECT_EQ (question.queryOption (c.name), c.question);
		EXPECT_EQ (other.queryOption (c.name), c.other);
	}
	UValue* message = question.getValueByName ("message");
	ASSERT_NE (message, nullptr);
	EXPECT_EQ (static_cast<IValue*> (message)->getTag (), UAlertController::kMessageTag);
	// Asking again must give the same object, because a second value would not be the one a view
	// is already attached to.
	EXPECT_EQ (question.getValueByName ("message"), message) << "made once";
	question.release ();
	other.release ();
}

TEST_F (DialogTest, SkinTemplateReplacesTheBuiltInOne)
{
	// Needed before the alert is built, since the template is looked up in the current builder. It
	// lists button 2 ahead of button 1 to show that the answer depends on the tag and not on the
	// place in the layout.
	SkinBuilder skin (
	    "<template name=\"AlertBox\"> <rowcol style=\"vertical\">"
	    " <variant condition=\"hasMessageView\"> <view name=\"message\" size=\"0,0,100,20\"/> </variant>"
	    " <checkbox name=\"notAgain\" title=\"Skip this next time\" size=\"0,0,150,20\"/>"
	    " <button name=\"button2\" attach=\"left\"/> <button name=\"button1\" attach=\"left\"/>"
	    " </rowcol> </template>");
	UView* messageView = new UView (URect (0, 0, 100, 20), "custom message");
	bool flag = false;
	std::string checkTitle;
	bool messageShown = false;
	then ([&] {
		checkTitle = titleOf (UAlertController::kNotAgainTag);
		// Checked inside the loop, while the caller's view is attached to the alert's window.
		messageShown = frontDialog () && messageView->getWindow () == frontDialog ();
		clickOn (alertControl (UAlertController::kButton2Tag));
	});
	EXPECT_EQ (UAlertController::showAlertWithView (messageView, UAlertController::kQuestion, u"Yes", u"No", nullptr,
	                                                &flag),
	           2);
	EXPECT_EQ (checkTitle, "Skip this next time") << "the skin's title stays";
	EXPECT_TRUE (messageShown) << "the caller's view is the message";
}

TEST_F (DialogTest, AlertServiceComesFromTheClassFactoryByItsClassId)
{
	// The identifier is spelled out byte by byte, so a changed constant is noticed here even if
	// the service and its users would still agree with each other.
	const uint8 id[16] = {0xA1, 0xB6, 0xBD, 0x37, 0xFB, 0x65, 0x94, 0x49,
	                      0x98, 0x86, 0x04, 0x54, 0x94, 0x61, 0xA2, 0xBB};
	EXPECT_TRUE (IAlertService::iid == id);
	FUnknown* object = ClassFactory::instance ()->createInstanceByID (id);
	ASSERT_NE (object, nullptr);
	IAlertService* service = nullptr;
	// A successful query adds a reference of its own, which is why both the service and the object
	// are released below.
	ASSERT_EQ (object->queryInterface (id, reinterpret_cast<void**> (&service)), kResultOk);
	void* none = nullptr;
	// An interface the object does not offer has to be refused.
	EXPECT_NE (object->queryInterface (IValue::iid, &none), kResultOk);

	then ([] { clickOn (alertControl (UAlertController::kButton2Tag)); });
	EXPECT_EQ (service->showWarning (u"Careful", u"OK", u"Details", nullptr), 2);
	service->release ();
	object->release ();

	// While the flag is set the factory creates no alert service, and callers have to cope with
	// null. The flag belongs to the shared controller, so it is cleared again for later tests.
	gController->setInPlatformOperation (true);
	EXPECT_EQ (ClassFactory::instance ()->createInstanceByID (id), nullptr) << "not while a native dialog runs";
	gController->setInPlatformOperation (false);
}

TEST_F (DialogTest, NativeMessageBoxStyleAndAnswers)
{
	struct StyleCase
	{
		int32 kind;
		int32 buttons;
		UINT type;
	};
	// The kind picks the icon and the buttons value picks the button set, independently of each
	// other. Values outside the known range add no bits: kind 9 with buttons 2 has no icon, and
	// kind 2 with buttons 9 keeps its icon and, as MB_OK is 0, shows a plain OK.
	for (StyleCase c : {StyleCase {0, 0, MB_TOPMOST | MB_ICONEXCLAMATION | MB_OK},
	                    StyleCase {1, 3, MB_TOPMOST | MB_ICONQUESTION | MB_YESNO},
	                    StyleCase {2, 1, MB_TOPMOST | MB_ICONINFORMATION | MB_OKCANCEL},
	                    StyleCase {9, 2, MB_TOPMOST | MB_RETRYCANCEL}, StyleCase {0, 4, MB_TOPMOST | MB_ICONEXCLAMATION | MB_YESNOCANCEL},
	                    StyleCase {2, 9, MB_TOPMOST | MB_ICONINFORMATION}})
	{
		// Clearing the record in each round is what makes the count of exactly one box below
		// meaningful.
		winposix::testing::clearMessageBoxes ();
		winposix::testing::answerMessageBoxes ({IDOK});
		showNativeMessageBox (u"Text", c.kind, c.buttons);
		auto boxes = winposix::testing::messageBoxes ();
		ASSERT_EQ (boxes.size (), 1u);
		EXPECT_EQ (boxes[0].type, c.type) << c.kind << "/" << c.buttons;
		EXPECT_EQ (boxes[0].text, u"Text");
		EXPECT_EQ (boxes[0].caption, u"") << "no application, no caption";
	}

	struct AnswerCase
	{
		int answer;
		int32 expected;
	};
	// The answers are grouped, not numbered by button: OK and Yes give 0, Cancel and Abort 1, the
	// two retry answers 2 and No 3. MessageBox returns 0 when it fails, and that counts as
	// cancelled, 1.
	for (AnswerCase c : {AnswerCase {IDOK, 0}, AnswerCase {IDYES, 0}, AnswerCase {IDRETRY, 2},
	                     AnswerCase {IDTRYAGAIN, 2}, AnswerCase {IDNO, 3}, AnswerCase {IDCANCEL, 1},
	                     AnswerCase {IDABORT, 1}, AnswerCase {0, 1}})
	{
		winposix::testing::answerMessageBoxes ({c.answer});
		EXPECT_EQ (showNativeMessageBox (u"Text", 2, 0), c.expected) << c.answer;
	}
	// Leaves no recorded boxes behind for the tests that follow.
	winposix::testing::clearMessageBoxes ();
}
