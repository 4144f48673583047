/*
 * Tests a link view: a click has to become a message to the shared browser, and a titled or image
 * link has to build the right subview. The fixture remembers which browser was shared and makes a
 * messenger if there is none, while share() puts a recording browser in the shared place. A click
 * only posts, so a test calls the messenger's deliver() before it reads what the browser recorded.
 * Views and browser are reference counted and released by hand.
 */
#include "graphed/ulinkview.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/controls/ulabel.h"
#include "gui/draw/ubitmap.h"
#include "gui/draw/uscheme.h"
#include "gui/views/uimageview.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what is posted to it instead of opening anything.
struct PostedBrowser: GHTMLBrowser
{
	PostedBrowser () : GHTMLBrowser (kShellOnly) {}
	int32 handleMessage (FMessage* message) override
	{
		const char16* address = message->getString ("address");
		posted.push_back (std::string (message->getMessageID ()) + " " + narrow (address));
		return 1;
	}
	static std::string narrow (const char16* text)
	{
		std::string out;
		// A null text gives an empty string. Each 16-bit unit is cut to one char, so only ASCII
		// addresses come out unchanged.
		for (; text && *text; ++text)
			out += static_cast<char> (*text);
		return out;
	}
	std::vector<std::string> posted;
};

struct LinkViewTest: ::testing::Test
{
	void SetUp () override
	{
		saved = GHTMLBrowser::instance;
		// A messenger that is already there is left alone; ownMessenger then stays null, which
		// tells TearDown not to release it.
		if (!gMessenger)
			ownMessenger = gMessenger = new FMessenger;
	}
	void TearDown () override
	{
		if (browser)
		{
			// Messages still queued for the browser are dropped before its release, so that no
			// later delivery can reach it.
			gMessenger->removePosted (browser);
			browser->release ();
		}
		GHTMLBrowser::instance = saved;
		if (ownMessenger)
		{
			ownMessenger->release ();
			gMessenger = nullptr;
		}
	}
	// Call it at most once in a test: TearDown releases only the browser made last.
	PostedBrowser* share ()
	{
		browser = new PostedBrowser;
		GHTMLBrowser::instance = browser;
		return browser;
	}

	GHTMLBrowser* saved = nullptr;
	FMessenger* ownMessenger = nullptr;
	PostedBrowser* browser = nullptr;
};

} // namespace

TEST_F (LinkViewTest, AClickPostsTheAddressOrTheMailToTheSharedBrowser)
{
	PostedBrowser* shared = share ();
	struct Case
	{
		const char16* link;
		const char* posted;
	} cases[] = {
	    {u"https://example.org/a b", "openURL https://example.org/a b"},
	    {u"mailto:me@example.org", "mailTo me@example.org"},
	    {u"Mailto:me@example.org", "openURL Mailto:me@example.org"},  // the prefix is case-sensitive
	};
	for (const Case& c : cases)
	{
		ULinkView* view = new ULinkView (URect (0, 0, 50, 10), c.link);
		EXPECT_TRUE (view->mouseDown (UPoint (1, 1)));
		// The view is released before the delivery, so the posted message has to do without it.
		view->release ();
	}
	gMessenger->deliver ();
	// Fatal on purpose: the loop below would read past the end of a shorter list.
	ASSERT_EQ (shared->posted.size (), 3u);
	for (size_t i = 0; i < 3; i++)
		EXPECT_EQ (shared->posted[i], cases[i].posted);
}

TEST_F (LinkViewTest, WithoutSharedBrowserOrLinkAClickIsAPlainMouseDown)
{
	GHTMLBrowser::instance = nullptr;
	ULinkView* view = new ULinkView (URect (0, 0, 50, 10), u"https://example.org");
	EXPECT_FALSE (view->mouseDown (UPoint (1, 1)));
	PostedBrowser* shared = share ();
	ULinkView* empty = new ULinkView (URect (0, 0, 50, 10), u"");
	EXPECT_FALSE (empty->mouseDown (UPoint (1, 1)));
	// Delivering first makes the empty list mean that nothing was posted, not that something is
	// still waiting.
	gMessenger->deliver ();
	EXPECT_TRUE (shared->posted.empty ());
	view->release ();
	empty->release ();
}

TEST_F (LinkViewTest, ATitledLinkShowsItUnderlinedInTheLinkColourAndRenamesOnlyItsLabel)
{
	UScheme* scheme = new UScheme;
	scheme->loadDefaultFonts ();
	UScheme* savedScheme = UScheme::getMainScheme ();
	// The view and the colour check below have to use the same scheme; the earlier one is put back
	// before this one is released.
	UScheme::setMainScheme (scheme);

	ULinkView* view = ULinkView::createLinkView (URect (5, 5, 205, 25), u"Home", u"https://example.org");
	ULabel* label = view->getLabel ();
	ASSERT_NE (label, nullptr);
	EXPECT_EQ (view->countSubviews (), 1);
	EXPECT_EQ (std::string (label->getName ().text8 ()), "Home");
	EXPECT_EQ (label->getFont ().getStyle (), 4);
	EXPECT_EQ (label->getFont ().getColor (), scheme->getStandardColor (35));
	EXPECT_EQ (label->getAttachment (), 0xF00u);
	EXPECT_EQ (view->getLink (), "https://example.org");

	view->setName ("Start");
	EXPECT_EQ (std::string (label->getName ().text8 ()), "Start");
	EXPECT_TRUE (view->getName ().isEmpty ());

	// A copy's label is its own subview.
	ULinkView* copy = static_cast<ULinkView*> (view->clone ());
	ASSERT_NE (copy->getLabel (), nullptr);
	// If the copy pointed at the original's label, renaming the copy would rename the original.
	EXPECT_NE (copy->getLabel (), label);
	EXPECT_EQ (copy->getLabel (), copy->getFirstSubview ());

	ULinkView* plain = new ULinkView (URect (0, 0, 10, 10), u"x");
	// Without a label there is nothing to take the name, and the view does not keep it either.
	plain->setName ("ignored");
	EXPECT_TRUE (plain->getName ().isEmpty ());

	plain->release ();
	copy->release ();
	view->release ();
	UScheme::setMainScheme (savedScheme);
	scheme->release ();
}

// A title outside the system code page keeps its characters: the label
// draws its 16-bit name, which is the title itself.
TEST_F (LinkViewTest, ATitleInAnyLanguageIsShownAsWritten)
{
	for (const char16* title : {u"Gr\u00FC\u00DFe", u"\u65E5\u672C\u8A9E\u306E\u30DA\u30FC\u30B8"})
	{
		ULinkView* view = ULinkView::createLinkView (URect (0, 0, 200, 20), title, u"https://example.org/\u00E4");
		ASSERT_NE (view->getLabel (), nullptr);
		EXPECT_EQ (std::u16string (view->getLabel ()->getName ().text16 ()), std::u16string (title));
		EXPECT_EQ (std::u16string (view->getLink ().text16 ()), u"https://example.org/\u00E4");
		// The label sized itself to the characters, not to a byte form of them.
		EXPECT_GT (view->getLabel ()->getWidth (), 0);
		view->release ();
	}
	// The same width as a label given the text in the system code page.
	ULinkView* view = ULinkView::createLinkView (URect (0, 0, 200, 20), u"Gr\u00FC\u00DFe", u"x");
	// The literal is split because a hex escape takes in every hex digit that follows: the "e"
	// would become part of \xDF.
	ULabel* reference = new ULabel (URect (0, 0, 200, 20), "Gr\xFC\xDF" "e", ULabel::kLeft, ULabel::kAutoWidth);
	reference->setFont (view->getLabel ()->getFont ());
	EXPECT_EQ (view->getLabel ()->getWidth (), reference->getWidth ());
	reference->release ();
	view->release ();
}

TEST_F (LinkViewTest, AnImageLinkShowsTheBitmapOverItsFrame)
{
	ULinkView* view = ULinkView::createImageLinkView (URect (10, 10, 42, 26), nullptr, u"https://example.org");
	ASSERT_EQ (view->countSubviews (), 1);
	EXPECT_TRUE (view->getFirstSubview ()->isKindOf ("UImage"));
	// The subview's frame is relative to the link view: 42 - 10 = 32 wide and 26 - 10 = 16 high,
	// starting at 0, 0. It is made even though the bitmap is null.
	EXPECT_EQ (view->getFirstSubview ()->getFrame ().rect, URect (0, 0, 32, 16).rect);
	EXPECT_EQ (view->getLabel (), nullptr);
	view->release ();
}
