// The table of service components: texts, links, cursors and the check box
// that starts and stops a service.

#include "gui/views/ucomponentmatrixdef.h"

#include "base/fcomponentdescription.h"
#include "base/fcomponentregistry.h"
#include "gui/script/fservicemanager.h"
#include "base/fupdatehandler.h"
#include "graphed/ghtmlbrowser.h"
#include "gui/app/ucursor.h"
#include "gui/app/udesktop.h"
#include "gui/draw/uscheme.h"
#include "gui/views/ucolumnlist.h"
#include "storage/fnpath.h"

#include "gui/app/appfixture.h"
#include "gui/dialogs/alertrecorder.h"
#include "gui/os/win/isolatedworld.h"
#include "gui/recordingport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace componentmatrix_test {

// Shared between a test and the service it starts. The test sets what initialize and terminate
// answer, even while the service runs, and reads in running how many starts have not been matched
// by a stop.
struct ServiceState
{
	tresult initializeResult = kResultOk;
	tresult terminateResult = kResultOk;
	int32 running = 0;
};

// Counts its own references, starting with one for whoever creates it, and deletes itself when the
// last is released. It refers to a state owned by the fixture, so it must be gone before the
// fixture is.
class TableService: public IComponentService
{
public:
	explicit TableService (ServiceState& state) : state (state) {}
	virtual ~TableService () = default;
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		// Both interface IDs give the same pointer with a reference added for the caller. Any
		// other ID sets the result to null, so no stale pointer is left behind.
		if (FUID (iid) == IComponentService::iid || FUID (iid) == FUnknown::iid)
		{
			*obj = static_cast<IComponentService*> (this);
			addRef ();
			return kResultOk;
		}
		*obj = nullptr;
		return kNoInterface;
	}
	uint32 addRef () override { return ++count; }
	uint32 release () override
	{
		// The new count is kept in a local because the member can't be read once the object has
		// deleted itself.
		uint32 left = --count;
		if (left == 0)
			delete this;
		return left;
	}
	tresult initialize (FUnknown*) override
	{
		// A refused start returns before the count changes, so running tells real starts only.
		if (state.initializeResult != kResultOk)
			return state.initializeResult;
		state.running++;
		return kResultOk;
	}
	tresult terminate () override
	{
		// A refused stop leaves the count as it is: after one start and one refusal running is
		// still 1.
		if (state.terminateResult == kResultOk)
			state.running--;
		return state.terminateResult;
	}

private:
	ServiceState& state;
	std::atomic<uint32> count {1};
};

// A service component with the maker's texts of the test.
class TableComponent: public FComponentDescription
{
public:
	// The number becomes part of the class ID, so it must differ between components registered
	// together: 4 gives 0x7AB1E004 as the first word. The static create function is passed along
	// with the texts.
	TableComponent (const char8* name, uint32 n, ServiceState& state, const char16* url, const char16* email,
	                const char16* path)
	: FComponentDescription ("Service", name, &create, 1, FUID (0x7AB1E000 + n, 1, 2, 3).bytes ())
	, state (state)
	, url (url)
	, email (email)
	, modulePath (path, FPath::kFile)
	{}

	// This and the other text getters lend pointers into the component's members, which hold only
	// as long as the component lives.
	const char16* getUrl () override { return url.text16 (); }
	const char16* getEmail () override { return email.text16 (); }
	const char16* getVendor () override { return u"Tests"; }
	FNPath* getModulePath () override { return &modulePath; }

	ServiceState& state;

private:
	// The cast holds because only the constructor above hands out this function, so the
	// description passed back is a TableComponent. That is how the new service gets at the state
	// of its own component.
	static FUnknown* create (void*, FComponentDescription* description)
	{
		return new TableService (static_cast<TableComponent*> (description)->state);
	}

	String url;
	String email;
	FNPath modulePath;
};

// Keeps each address it is asked to open, so a test can compare what a click would have opened.
class RecordingHandler: public IHTMLBrowserURLHandler
{
public:
	bool openURL (const char16* url) override
	{
		opened.push_back (url);
		return true;
	}
	std::vector<std::u16string> opened;
};

// The registry, the service manager, the browser and the main scheme are shared by the whole
// process. What a test puts there has to be taken out again in TearDown.
class ComponentTable: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		scheme = new UScheme;
		UScheme::setMainScheme (scheme);
		// The member is set only if the desktop is made here, so TearDown releases no desktop that
		// belongs to someone else.
		if (!gDesktop)
			desktop = new UDesktop;
		// Once made, the browser stays for later tests; only the handler is changed per test.
		if (!GHTMLBrowser::instance)
			GHTMLBrowser::instance = new GHTMLBrowser (0);
		GHTMLBrowser::instance->setURLHandler (&handler);
	}
	void TearDown () override
	{
		// The handler is a member of the fixture, so the browser must let go of it before the
		// fixture is destroyed.
		GHTMLBrowser::instance->setURLHandler (nullptr);
		// Services stop before their descriptions are removed, and while the states they write to
		// still exist.
		FServiceManager::instance ()->stopAllServices ();
		for (const FUID& id : registered)
			FComponentRegistry::getInstance ()->removeDescription (id);
		if (desktop)
			desktop->release ();
		UScheme::setMainScheme (nullptr);
		scheme->release ();
	}
	// The number serves as index into states as well as for the class ID, so it must stay below 16
	// and be used once per test. The returned pointer is borrowed and good while the component is
	// registered.
	TableComponent* add (uint32 n, const char16* url, const char16* email, const char16* path = u"Z:\\mods\\x\\a.dll")
	{
		auto* component = new TableComponent ("Table service", n, states[n], url, email, path);
		// The registry takes over one reference; this second one keeps the component valid for the
		// lines below and is given back at the end.
		component->addRef ();
		EXPECT_TRUE (FComponentRegistry::getInstance ()->registerDescription (component));
		registered.push_back (component->getClassID ());
		// Every component starts switched off, so the first click on its check box is a start.
		component->setAvailable (false);
		component->release ();
		return component;
	}
	// The text of the cell as drawn, and whether it was drawn in the link style.
	std::pair<std::u16string, bool> drawn (UComponentMatrixDef& def, int32 column, int32 row)
	{
		// A fresh port for each cell: the last string in it is the cell's text, and the font left
		// set after drawing tells the style by its bit 4.
		RecordingPort port;
		EXPECT_TRUE (def.drawCell (port, URect (0, 0, 100, 16), column, row));
		return {port.strings.empty () ? u"" : port.strings.back (), (port.font.getStyle () & 4) != 0};
	}

	UScheme* scheme = nullptr;
	UDesktop* desktop = nullptr;
	RecordingHandler handler;
	ServiceState states[16];
	std::vector<FUID> registered;
};

} // namespace componentmatrix_test

using namespace componentmatrix_test;

TEST_F (ComponentTable, WithoutServiceComponentsThereIsNoTable)
{
	// The count is checked first because a component left in the shared registry would give a view
	// where null is expected.
	FServiceManager* manager = FServiceManager::instance ();
	CmArray found;
	manager->collectComponents (found);
	ASSERT_EQ (found.getCount (), 0) << "another test left a service component";
	EXPECT_EQ (UComponentMatrixDef::createView (URect (0, 0, 300, 100)), nullptr);

	add (1, u"", u"");
	UMatrixView* view = UComponentMatrixDef::createView (URect (0, 0, 300, 100));
	ASSERT_NE (view, nullptr);
	EXPECT_EQ (view->getRowCount (), 1);
	// Masked, so all the attach bits must be set while other view flags don't matter.
	EXPECT_EQ (view->getViewFlags () & UView::kAttachAll, uint32 (UView::kAttachAll));
	view->release ();
}

TEST_F (ComponentTable, WebAddressesLoseAnExactHttpPrefixAndOnlyValidOnesAreLinks)
{
	add (1, u"http://example.com/plug", u"mailto:dev@example.com");
	add (2, u"HTTP://EXAMPLE.COM/plug", u"dev@example.com");
	add (3, u"not a web address", u"nobody");
	UComponentMatrixDef def;
	ASSERT_EQ (def.countComponents (), 3);
	// Finds rows by class ID, so the test doesn't depend on the order in which the table lists its
	// components. An unknown ID gives -1.
	auto rowOf = [&def] (const FUID& id) {
		for (int32 row = 0; row < def.countComponents (); row++)
			if (def.getComponent (row)->getClassID () == id)
				return row;
		return -1;
	};
	const int32 plain = rowOf (registered[0]);
	const int32 capitals = rowOf (registered[1]);
	const int32 invalid = rowOf (registered[2]);

	EXPECT_EQ (drawn (def, UComponentMatrixDef::kWebsite, plain), std::make_pair (std::u16string (u"example.com/plug"), true));
	EXPECT_EQ (drawn (def, UComponentMatrixDef::kWebsite, capitals).first, u"HTTP://EXAMPLE.COM/plug");
	EXPECT_EQ (drawn (def, UComponentMatrixDef::kContact, plain).first, u"dev@example.com");
	EXPECT_EQ (drawn (def, UComponentMatrixDef::kWebsite, invalid),
	           std::make_pair (std::u16string (u"not a web address"), false));
	EXPECT_FALSE (drawn (def, UComponentMatrixDef::kContact, invalid).second);

	// Only a valid address opens and shows the hand.
	def.click (UComponentMatrixDef::kWebsite, invalid);
	EXPECT_TRUE (handler.opened.empty ());
	def.click (UComponentMatrixDef::kWebsite, plain);
	EXPECT_EQ (handler.opened, (std::vector<std::u16string> {u"http://example.com/plug"}));

	// def lives on the stack and must not be deleted by a release of the view, hence the added
	// reference on the next line.
	UMatrixView* view = new UMatrixView (URect (0, 0, 200, 100), 0, 0, &def, nullptr, 16, 0);
	def.addRef ();  // the view takes over a reference
	// getCursor returns nothing of use here; it sets the desktop's cursor, which is what the
	// checks read.
	def.getCursor (UComponentMatrixDef::kWebsite, plain);
	EXPECT_EQ (gDesktop->getCursor (), UCursor::getCursor ("pointhand"));
	def.getCursor (UComponentMatrixDef::kWebsite, invalid);
	EXPECT_NE (gDesktop->getCursor (), UCursor::getCursor ("pointhand"));
	view->release ();

	// Rows beyond the components draw nothing.
	RecordingPort port;
	// Three components fill rows 0 to 2, so row 3 is the first one beyond them.
	EXPECT_FALSE (def.drawCell (port, URect (0, 0, 10, 10), 1, 3));
}

TEST_F (ComponentTable, ColumnTextsShowThePathWithoutItsTrailingBackslash)
{
	TableComponent* component = add (4, u"", u"", u"Z:\\mods\\deep\\plug.dll");
	component->setVersion (u"1.2");
	String text;
	UComponentMatrixDef::getColumnText (component, UComponentMatrixDef::kPath, text);
	EXPECT_EQ (std::u16string (text.text16 ()), u"Z:\\mods\\deep");
	UComponentMatrixDef::getColumnText (component, UComponentMatrixDef::kVersion, text);
	EXPECT_EQ (std::u16string (text.text16 ()), u"1.2");
	// The same string still holds "1.2" from the version, so an empty result shows that it is
	// cleared for a column without text, and likewise for the unknown column 9.
	UComponentMatrixDef::getColumnText (component, UComponentMatrixDef::kActive, text);
	EXPECT_TRUE (text.isEmpty ());
	UComponentMatrixDef::getColumnText (component, 9, text);
	EXPECT_TRUE (text.isEmpty ());

	CmArray list;
	list.add (component);
	UFont font (scheme->getFont (11));
	// A column is as wide as its text plus 8. If no component has a text for it, the width is 0
	// and not 8.
	EXPECT_EQ (UComponentMatrixDef::getColumnWidth (list, UComponentMatrixDef::kVendor, font),
	           font.getStringWidth (u"Tests") + 8);
	EXPECT_EQ (UComponentMatrixDef::getColumnWidth (list, UComponentMatrixDef::kWebsite, font), 0);
}

TEST_F (ComponentTable, TheCheckBoxStartsAndStopsAndARefusingServiceStaysTicked)
{
	TableComponent* component = add (5, u"", u"");
	UComponentMatrixDef def;
	ASSERT_EQ (def.countComponents (), 1);
	def.click (UComponentMatrixDef::kActive, 0);
	EXPECT_TRUE (component->isAvailable ());
	EXPECT_EQ (states[5].running, 1);
	EXPECT_NE (FServiceManager::instance ()->getService (component->getClassID ()), nullptr);

	// Any result but kResultOk counts as a refusal. The running service sees the change at once,
	// as it holds a reference to this state.
	states[5].terminateResult = 1;
	def.click (UComponentMatrixDef::kActive, 0);
	EXPECT_TRUE (component->isAvailable ());
	EXPECT_EQ (states[5].running, 1);

	// With the refusal lifted the same click stops the service, which leaves nothing running for
	// TearDown.
	states[5].terminateResult = kResultOk;
	def.click (UComponentMatrixDef::kActive, 0);
	EXPECT_FALSE (component->isAvailable ());
	EXPECT_EQ (states[5].running, 0);
	EXPECT_EQ (FServiceManager::instance ()->getService (component->getClassID ()), nullptr);
}

namespace componentmatrix_test {

// Starting a service that fails shows an alert, so this fixture builds on a base that can make a
// controller.
class ComponentTableAlerts: public PrivateWorldTest
{
protected:
	void TearDown () override
	{
		FServiceManager::instance ()->stopAllServices ();
		FComponentRegistry::getInstance ()->removeDescription (id);
		PrivateWorldTest::TearDown ();
	}

	ServiceState state;
	// Must match the ID that the TableComponent constructor forms from the number 9, or TearDown
	// would leave the component registered.
	FUID id = FUID (0x7AB1E000 + 9, 1, 2, 3);
};

} // namespace componentmatrix_test

TEST_F (ComponentTableAlerts, AServiceThatFailsToStartIsReportedAndStaysOff)
{
	makeController ();
	auto* component = new TableComponent ("Failing service", 9, state, u"", u"", u"Z:\\m\\f.dll");
	// The registry takes over the only reference, so the test doesn't release the component.
	ASSERT_TRUE (FComponentRegistry::getInstance ()->registerDescription (component));
	component->setAvailable (false);
	state.initializeResult = 1;
	UComponentMatrixDef def;
	ASSERT_EQ (def.countComponents (), 1);

	AlertRecorder* alerts = new AlertRecorder;
	// The recorder is in place only around the click, so exactly the alerts of that click are
	// compared. It is uninstalled before it is released.
	alerts->install ();
	def.click (UComponentMatrixDef::kActive, 0);
	alerts->uninstall ();
	EXPECT_EQ (alerts->shown, (std::vector<std::u16string> {u"The Component failed to initialize!"}));
	alerts->release ();
	EXPECT_FALSE (component->isAvailable ());
	EXPECT_EQ (FServiceManager::instance ()->getService (id), nullptr);
}
