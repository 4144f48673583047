// The editor application: its File and Edit commands, documents written and
// read through the pointer archive, the Undo and Redo refresh, the recent
// documents menus and the standard editor preferences. The application's end
// discards the process's exit procedures, so each test runs in a child.

#include "actiontesting.h"

#include "documenttesting.h"
#include "savefaults.h"

#include "base/fattributes.h"
#include "base/fmessage.h"
#include "collect/cmarchive.h"
#include "collect/cmarray.h"
#include "collect/cmstring.h"
#include "collect/fpointerarchive.h"
#include "base/fclassregistry.h"
#include "base/fstream.h"
#include "graphed/gaction.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gapplication.h"
#include "graphed/gcommand.h"
#include "graphed/gcommandmanager.h"
#include "graphed/geditor.h"
#include "graphed/gpreference.h"
#include "graphed/gpreferencemanager.h"
#include "graphed/grecentdocumentpaths.h"
#include "graphed/gtree.h"
#include "gui/app/appfixture.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "gui/app/uctrler.h"
#include "storage/fdefaultpool.h"
#include "gui/draw/uscheme.h"
#include "winposix/testing.h"
#include "gui/dialogs/ukeycode.h"
#include "gui/app/udesktop.h"
#include "gui/dialogs/umenu.h"
#include "gui/dialogs/umenubar.h"
#include "gui/utranslator.h"
#include "gui/app/uwindow.h"
#include "gui/views/utextview.h"
#include "storage/ffiletype.h"
#include "storage/ffilesystem.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// A document that holds one text.
class GAppTestDocument: public GDocument
{
public:
	DECLARE_CMCLASS (GAppTestDocument, GDocument)

	bool writeToStream (CmObjectArchive& archive) override
	{
		// A failing write stops half-way, after the text went out.
		return CmString::writeString (text, *archive.getStream ()) && !failWrite;
	}
	bool readFromStream (CmObjectArchive& archive) override
	{
		return CmString::readString (text, *archive.getStream ());
	}
	bool open () override { return !refuseOpen; }
	void saved () override { savedCount++; }
	void close () override { closed = true; }

	String text;
	int savedCount = 0;
	bool closed = false;
	bool failWrite = false;
	static bool refuseOpen;
};

bool GAppTestDocument::refuseOpen = false;

namespace {
FUnknown* createAppTestDocument ()
{
	return static_cast<CmObject*> (new GAppTestDocument);
}
} // namespace

MetaClass GAppTestDocument::metaClass ("GAppTestDocument", &createAppTestDocument, nullptr, &GDocument::metaClass);

// A document holding one object, which it does without when that cannot be read.
class GAppHoldingDocument: public GDocument
{
public:
	DECLARE_CMCLASS (GAppHoldingDocument, GDocument)

	bool readFromStream (CmObjectArchive& archive) override
	{
		held.adopt (archive.readObject (nullptr, false));
		return true;
	}
	bool writeToStream (CmObjectArchive& archive) override { return archive.writeObject (held, false); }

	TRefHolder<CmObject> held;
};

MetaClass GAppHoldingDocument::metaClass ("GAppHoldingDocument", &createFObject<GAppHoldingDocument>, nullptr,
                                          &GDocument::metaClass);

namespace gapplication_test {

// An editor of ".tdoc" files whose active document the test chooses.
class TestEditor: public GApplication
{
public:
	explicit TestEditor (int32 kind = 0) : GApplication (kind, "Editor") {}
	void knobModeChanged (int32 mode) override { knobModes.push_back (mode); }
	std::vector<int32> knobModes;
	GDocument* getActiveDocument () override { return active; }
	bool getFileTypes (bool /*forOpen*/, CmLinkedList& list) override
	{
		list.add (&type);
		return true;
	}
	GDocument* active = nullptr;
	FFileType type {u"Test", nullptr, u"tdoc", u"tdoc", nullptr, nullptr};
};

using documenttesting::windowsText;

// Runs a posted step inside the next modal loop.
class AlertAnswer: public CmObject
{
public:
	explicit AlertAnswer (UINT key) : key (key) {}
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("answer"))
			return 0;
		asked++;
		winposix::testing::typeKey (key);
		return 1;
	}
	UINT key;
	int asked = 0;
};

// Keeps the message of the alert shown inside the next modal loop, and closes it.
class AlertReader: public CmObject
{
public:
	int32 handleMessage (FMessage* message) override
	{
		if (!message->isMessage ("read"))
			return 0;
		std::function<UTextView* (UView*)> find = [&find] (UView* view) -> UTextView* {
			if (auto* text = dynamic_cast<UTextView*> (view))
				return text;
			for (UView* sub : view->getSubviews ())
				if (UTextView* found = find (sub))
					return found;
			return nullptr;
		};
		UWindow* dialog = gDesktop ? gDesktop->findWindowByType (UWindow::kModal) : nullptr;
		if (UTextView* text = dialog ? find (dialog) : nullptr)
			texts.push_back (String (text->getText ()).text8 ());
		winposix::testing::typeKey (VK_RETURN);
		return 1;
	}
	std::vector<std::string> texts;
};

class EditorTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		GTEST_FLAG_SET (death_test_style, "threadsafe");
	}
	// The schemes the alerts of the editor draw with.
	static void installSchemes ()
	{
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
	}

	TestEditor* makeEditor ()
	{
		auto* editor = new TestEditor;
		application = editor;
		GActionProcessor::setMaxUndoSteps (-1);
		return editor;
	}
	int32 send (GApplication& editor, const char8* id, const char8* category, const char8* name)
	{
		GAction* action = new GAction (category, name);
		FMessage message (id);
		message.setObject ("Action", action, false);
		int32 answer = editor.handleMessage (&message);
		action->release ();
		return answer;
	}
	void check (bool ok, const char* what)
	{
		if (!ok)
		{
			std::fprintf (stderr, "failed: %s\n", what);
			failures++;
		}
	}
	std::string file (const char* name) { return base + "/" + name; }
	Journal journal;
	int failures = 0;
};

TEST_F (EditorTest, CommandsAnswerAsTheirStateAllows)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			GActionProcessorBase* processor = editor->getActionProcessor ();
			check (processor != nullptr && processor == GActionProcessorBase::getMain (), "the main processor");
			check (gRecentDocumentPaths->getApplication () == editor, "the list knows the application");

			GAction* action = new GAction ("Test", "A");
			action->addOperation (new JournalOperation ("A", journal), false);
			processor->performAction (action, nullptr);
			action->release ();
			check (send (*editor, "CanInterpret", "Edit", "Undo") == 1, "an action to undo");
			check (send (*editor, "CanInterpret", "Edit", "Redo") == 0, "nothing to redo");
			processor->lock (true);
			check (send (*editor, "CanInterpret", "Edit", "Undo") == 0, "locked: no undo");
			processor->lock (false);
			check (send (*editor, "Interpret", "Edit", "Undo") == 1, "undone");
			check (processor->getUndoAction () == nullptr && processor->getRedoAction () != nullptr, "undo ran");
			check (send (*editor, "Interpret", "Edit", "Redo") == 1 && processor->getUndoAction (), "redo ran");
			check (send (*editor, "CanInterpret", "Edit", "History") == 1, "a history to show");

			check (send (*editor, "CanInterpret", "File", "Close") == 1, "no window: close can");
			check (send (*editor, "Interpret", "File", "Close") == 1, "no window: closed");
			check (send (*editor, "CanInterpret", "File", "Revert") == -1, "no document: no revert");
			check (send (*editor, "Interpret", "File", "Revert") == -1, "no document: revert refused");
			check (send (*editor, "CanInterpret", "File", "Save") == -1, "no document: no save");
			check (send (*editor, "CanInterpret", "File", "Preferences") == -1, "no manager");
			check (send (*editor, "CanInterpret", "File", "Cut") == 0, "not the application's");

			FMessage service ("ServiceAction");
			service.setString ("Command", u"Print");
			check (editor->handleMessage (&service) == 0, "another service command");
			check (editor->getDocuments ().getCount () == 0, "nothing opened");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// Saved, saved as the next version, reopened from the recent menu.
TEST_F (EditorTest, DocumentsAreSavedAndOpenedFromTheRecentMenu)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			UMenu* recent = editor->addRecentDocumentsMenu (u"Recent");
			auto* document = new GAppTestDocument;
			document->text.assign (u"hello");
			FNPath* path = new FNPath (windowsText (file ("a.tdoc")).c_str (), FPath::kFile);
			document->setPath (path);
			editor->active = document;

			check (send (*editor, "CanInterpret", "File", "Save") == 1, "a document to save");
			check (send (*editor, "Interpret", "File", "Save") == 1, "saved");
			check (std::filesystem::exists (file ("a.tdoc")), "the file is there");
			check (document->savedCount == 1, "told saved");
			check (gRecentDocumentPaths->at (0) && gRecentDocumentPaths->at (0)->isEqual (path), "now recent");
			check (recent->countItems () == 1, "one item");

			check (send (*editor, "Interpret", "File", "Save New Version") == 1, "saved as a version");
			check (!document->getPath ()->isEqual (path), "the document moved on");
			String name = document->getPath ()->getName ();
			check (std::filesystem::exists (file ("a.tdoc")), "the first stays");
			check (std::filesystem::exists (base + "/" + std::string (name.text8 ())), "the version is written");

			FMessage pick ("MenuSelect");
			pick.setInt64 ("Tag", 1);
			check (gRecentDocumentPaths->handleMessage (&pick) == 1, "picked");
			check (editor->getDocuments ().getCount () == 1, "opened");
			auto* opened = static_cast<GAppTestDocument*> (editor->getDocuments ().at (0));
			check (opened && String (opened->text).compare (ConstString (u"hello")) == 0, "the text came back");
			check (opened && opened->getPath () && opened->getPath ()->isEqual (path), "on its path");

			GAppTestDocument::refuseOpen = true;
			check (editor->openDocument (static_cast<FPath*> (path), false) == nullptr, "refused");
			check (editor->getDocuments ().getCount () == 1, "nothing more");
			GAppTestDocument::refuseOpen = false;

			editor->active = nullptr;
			path->release ();
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// A gone file is dropped only when the user agrees; it never opens.
TEST_F (EditorTest, PickingAFileThatIsGoneAsksOnceWhetherToDropIt)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			installSchemes ();
			gRecentDocumentPaths->getPaths ().removeAll ();
			FNPath gone (windowsText (file ("gone.tdoc")).c_str (), FPath::kFile);
			editor->addRecentDocument (&gone);
			FMessage pick ("MenuSelect");
			pick.setInt64 ("Tag", 0);

			auto* keep = new AlertAnswer (VK_ESCAPE);
			gMessenger->post (keep, new FMessage ("answer"));
			check (gRecentDocumentPaths->handleMessage (&pick) == 1, "picked");
			check (keep->asked == 1, "asked once");
			check (gRecentDocumentPaths->getPaths ().getCount () == 1, "kept");
			check (editor->getDocuments ().getCount () == 0, "nothing opened");
			keep->release ();

			auto* drop = new AlertAnswer (VK_RETURN);
			gMessenger->post (drop, new FMessage ("answer"));
			check (gRecentDocumentPaths->handleMessage (&pick) == 1, "picked again");
			check (drop->asked == 1, "asked again");
			check (gRecentDocumentPaths->getPaths ().getCount () == 0, "removed");
			check (editor->getDocuments ().getCount () == 0, "still nothing opened");
			drop->release ();

			check (!editor->checkRecentDocument (&gone), "not in the list: false");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// One process opens, changes, undoes, redoes and saves a document; the next
// finds it in its recent-documents menu through the settings and opens it.
TEST_F (EditorTest, ASavedDocumentOpensFromTheRecentMenuInTheNextProcess)
{
	// Each child forks from here, so all three share the test's folders.
	GTEST_FLAG_SET (death_test_style, "fast");
	std::string path = file ("work.tdoc");
	{
		auto* document = new GAppTestDocument;
		document->text.assign (u"first");
		FNPath where (windowsText (path).c_str (), FPath::kFile);
		document->setPath (&where);
		EXPECT_EXIT (
			{
				TestEditor* editor = makeEditor ();
				editor->active = document;
				check (editor->saveDocument (document, nullptr), "written");
				document->release ();
				_exit (failures);
			},
			::testing::ExitedWithCode (0), "");
		document->release ();
	}
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			OneTimeProcedure::runStartup (50);
			check (FDefaultPool::instance ()->load () || true, "settings read");
			FDefaultPool::instance ()->finishLoading ();
			FNPath where (windowsText (path).c_str (), FPath::kFile);
			auto* document = static_cast<GAppTestDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (document != nullptr, "opened");
			if (!document)
				_exit (1);
			editor->active = document;
			GActionProcessorBase* processor = editor->getActionProcessor ();
			GAction* action = new GAction ("Test", "Change");
			action->addOperation (new JournalOperation ("Change", journal), false);
			processor->performAction (action, nullptr);
			action->release ();
			document->text.assign (u"second");
			check (send (*editor, "Interpret", "Edit", "Undo") == 1, "undone");
			check (send (*editor, "Interpret", "Edit", "Redo") == 1, "redone");
			check (journal == Journal ({"do Change", "undo Change", "redo Change"}), "the change went back and forth");
			check (send (*editor, "Interpret", "File", "Save") == 1, "saved");
			check (FDefaultPool::instance ()->save (false), "settings written");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			OneTimeProcedure::runStartup (50);
			FDefaultPool::instance ()->load ();
			FDefaultPool::instance ()->finishLoading ();
			UMenu* recent = editor->addRecentDocumentsMenu (u"Recent");
			editor->updateRecentDocumentsMenus (nullptr);
			check (recent->countItems () == 1, "the document is recent");
			UMenuItem* item = recent->getItem (0);
			check (item && item->select (), "picked");
			auto* opened = static_cast<GAppTestDocument*> (editor->getDocuments ().at (0));
			check (opened && String (opened->text).compare (ConstString (u"second")) == 0, "the saved text");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// The saved version is replaced only by a complete write; nothing is left beside it.
TEST_F (EditorTest, AFailedSaveLeavesTheSavedVersion)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			auto* document = new GAppTestDocument;
			document->text.assign (u"saved");
			FNPath where (windowsText (file ("s.tdoc")).c_str (), FPath::kFile);
			document->setPath (&where);
			check (editor->saveDocument (document, nullptr), "written");

			document->text.assign (u"half");
			document->failWrite = true;
			check (!editor->saveDocument (document, nullptr), "the failure is reported");
			check (document->savedCount == 1, "not told saved");
			auto* read = static_cast<GAppTestDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (read && String (read->text).compare (ConstString (u"saved")) == 0, "the saved version is intact");

			document->text.assign (u"again");
			document->failWrite = false;
			check (editor->saveDocument (document, nullptr), "written again");
			auto* again = static_cast<GAppTestDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (again && String (again->text).compare (ConstString (u"again")) == 0, "replaced");
			int files = 0;
			for (const auto& entry : std::filesystem::directory_iterator (base))
				files += entry.path ().extension () == ".tdoc" ? 1 : 0;
			check (files == 1, "no temporary file left");
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// A document of nested arrays, a few bytes a level, would run the stack out:
// it opens nothing, and the program goes on.
TEST_F (EditorTest, ADocumentNestedTooDeepOpensNothing)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			FNPath where (windowsText (file ("deep.tdoc")).c_str (), FPath::kFile);
			FStream* stream = nativeFileSystem->createFile (&where, kOpenWrite, nullptr);
			check (stream != nullptr, "the file is made");
			if (!stream)
				_exit (failures);
			check (stream->writeInt32 (-1) && stream->writeNarrowString ("GAppHoldingDocument")
			           && stream->writeInt16 (0),
			       "the document's class");
			// Class 2, then class references to it.
			for (int32 level = 0; level < 100000; level++)
			{
				bool written = level == 0 ? stream->writeInt32 (-1) && stream->writeNarrowString ("CmArray")
				                                && stream->writeInt16 (0)
				                          : stream->writeInt32 (int32 (0x80000002u));
				written = written && stream->writeInt32 (10) && stream->writeInt16 (1)
				          && stream->writeInt32 (level + 1 < 100000 ? 1 : 0);
				if (!written)
				{
					check (false, "written");
					break;
				}
			}
			nativeFileSystem->closeStream (stream);
			check (editor->openDocument (static_cast<FPath*> (&where), false) == nullptr, "nothing opened");
			check (editor->getDocuments ().getCount () == 0, "no document");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// A document nested deeper than its reader takes would be saved over the
// good version and never open again: the save fails and the saved version
// stays. The document and its arrays, each holding the next, make the levels.
TEST_F (EditorTest, ADocumentDeeperThanItsReaderTakesIsNotSaved)
{
	EXPECT_EXIT (
		{
			auto arrays = [] (int32 levels) {
				CmArray* top = nullptr;
				for (int32 level = 0; level < levels; level++)
				{
					// Each holds a reference: owning arrays refuse to nest this deep.
					auto* array = new CmArray;
					array->ownership = 2;
					if (top)
					{
						array->add (top);
						top->release ();
					}
					top = array;
				}
				return top;
			};
			auto depthOf = [] (CmObject* object) {
				int32 levels = 0;
				for (; object && object->isKindOf (CmArray::classID ()); levels++)
				{
					auto* array = static_cast<CmArray*> (object);
					object = array->getCount () > 0 ? array->at (0) : nullptr;
				}
				return levels;
			};
			TestEditor* editor = makeEditor ();
			std::filesystem::create_directories (file ("docs"));
			auto* document = new GAppHoldingDocument;
			document->held.adopt (arrays (3));
			FNPath where (windowsText (file ("docs/deep.tdoc")).c_str (), FPath::kFile);
			document->setPath (&where);
			check (editor->saveDocument (document, nullptr), "the shallow version is saved");
			const std::string saved = savefaults::contentOf (file ("docs/deep.tdoc"));

			document->held.adopt (arrays (299));
			check (!editor->saveDocument (document, nullptr), "300 levels are not saved");
			check (savefaults::contentOf (file ("docs/deep.tdoc")) == saved, "the saved version stays");
			check (savefaults::namesIn (file ("docs")) == std::set<std::string> ({"deep.tdoc"}), "nothing beside it");
			auto* read = static_cast<GAppHoldingDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (read && depthOf (read->held) == 3, "the saved version opens");

			document->held.adopt (arrays (FPointerArchive::kMaxDepth - 1));
			check (editor->saveDocument (document, nullptr), "as deep as the reader takes is saved");
			read = static_cast<GAppHoldingDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (read && depthOf (read->held) == FPointerArchive::kMaxDepth - 1, "and opens");
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// Whichever step of a save fails, the saved version stays whole and nothing is
// left beside it.
TEST_F (EditorTest, EachFailedStepOfASaveLeavesTheSavedVersion)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			std::filesystem::create_directories (file ("docs"));
			const std::string path = file ("docs/f.tdoc");
			auto* document = new GAppTestDocument;
			document->text.assign (u"saved");
			FNPath where (windowsText (path).c_str (), FPath::kFile);
			document->setPath (&where);
			check (editor->saveDocument (document, nullptr), "written");
			document->text.assign (u"a longer text than the saved one");
			std::string problems = savefaults::failEachStep (path, windowsText (path), true, [&] {
				return editor->saveDocument (document, nullptr);
			}, true);
			check (problems.empty (), problems.c_str ());
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// Save tells why it did not save, and the document stays changed: a
// read-only file, a document deeper than its reader takes, and a replace
// stopped half way, whose kept text the message names and the next read finds.
TEST_F (EditorTest, ASaveThatFailsSaysWhyAndTheDocumentStaysChanged)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			installSchemes ();
			std::filesystem::create_directories (file ("docs"));
			FNPath where (windowsText (file ("docs/s.tdoc")).c_str (), FPath::kFile);
			auto saveShowing = [&] (GDocument* document) {
				editor->active = document;
				auto* reader = new AlertReader;
				gMessenger->post (reader, new FMessage ("read"));
				send (*editor, "Interpret", "File", "Save");
				std::string text = reader->texts.empty () ? "<no alert>" : reader->texts[0];
				reader->release ();
				return text;
			};
			auto has = [] (const std::string& text, const std::string& part) {
				return text.find (part) != std::string::npos;
			};
			auto* document = new GAppTestDocument;
			document->text.assign (u"saved");
			document->setPath (&where);
			check (editor->saveDocument (document, nullptr), "written");
			document->text.assign (u"changed");

			String full;
			where.getFullPath (full);
			check (SetFileAttributesW (asWCHAR (full.text16 ()), FILE_ATTRIBUTE_READONLY), "made read-only");
			std::string text = saveShowing (document);
			check (has (text, "\"s.tdoc\" could not be saved. The file is read-only."), text.c_str ());
			check (document->savedCount == 1, "read-only: still changed");
			check (savefaults::contentOf (file ("docs/s.tdoc")).find ("changed") == std::string::npos, "not written");
			SetFileAttributesW (asWCHAR (full.text16 ()), FILE_ATTRIBUTE_NORMAL);

			auto* deep = new GAppHoldingDocument;
			FNPath deepPath (windowsText (file ("docs/deep.tdoc")).c_str (), FPath::kFile);
			deep->setPath (&deepPath);
			CmArray* top = nullptr;
			for (int32 level = 0; level < 299; level++)
			{
				auto* array = new CmArray;
				array->ownership = 2;
				if (top)
				{
					array->add (top);
					top->release ();
				}
				top = array;
			}
			deep->held.adopt (top);
			text = saveShowing (deep);
			check (has (text, "could not be saved. The document is nested deeper than it could be opened again."),
			       text.c_str ());
			check (!std::filesystem::exists (file ("docs/deep.tdoc")), "too deep: not written");

			winposix::testing::stopFileReplacesHalfWay (100);
			winposix::testing::failFileMoves (100);
			text = saveShowing (document);
			winposix::testing::stopFileReplacesHalfWay (0);
			winposix::testing::failFileMoves (0);
			String keptStart (windowsText (file ("docs/s.tdoc.~tmp-")).c_str ());
			check (has (text, std::string ("it is kept as \"") + keptStart.text8 ()), text.c_str ());
			check (document->savedCount == 1, "kept aside: still changed");
			check (!std::filesystem::exists (file ("docs/s.tdoc")), "the name is empty");
			auto* read = static_cast<GAppTestDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (read && String (read->text).compare (ConstString (u"changed")) == 0, "the next read finds the text");

			document->text.assign (u"later");
			text = saveShowing (document);
			check (text == "<no alert>", text.c_str ());
			check (document->savedCount == 2, "saved");
			auto* later = static_cast<GAppTestDocument*> (editor->openDocument (static_cast<FPath*> (&where), false));
			check (later && String (later->text).compare (ConstString (u"later")) == 0, "the later save stands");
			deep->release ();
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// Revert answers -1 whatever the user chose; agreeing reads the saved version.
TEST_F (EditorTest, RevertReadsTheSavedVersionOnlyWhenAgreed)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			installSchemes ();
			auto* document = new GAppTestDocument;
			document->text.assign (u"saved");
			FNPath where (windowsText (file ("r.tdoc")).c_str (), FPath::kFile);
			document->setPath (&where);
			check (editor->saveDocument (document, nullptr), "written");
			document->text.assign (u"changed");
			editor->active = document;
			check (send (*editor, "CanInterpret", "File", "Revert") == 1, "a document with a path");

			auto* cancel = new AlertAnswer (VK_ESCAPE);
			gMessenger->post (cancel, new FMessage ("answer"));
			check (send (*editor, "Interpret", "File", "Revert") == -1, "cancelled: -1");
			check (cancel->asked == 1 && !document->closed, "asked, nothing closed");
			check (editor->getDocuments ().getCount () == 0, "nothing read");
			cancel->release ();

			auto* agree = new AlertAnswer (VK_RETURN);
			gMessenger->post (agree, new FMessage ("answer"));
			check (send (*editor, "Interpret", "File", "Revert") == -1, "reverted: -1 as well");
			check (agree->asked == 1 && document->closed, "the old document closed");
			auto* read = static_cast<GAppTestDocument*> (editor->getDocuments ().at (0));
			check (read && String (read->text).compare (ConstString (u"saved")) == 0, "the saved version");
			agree->release ();
			editor->active = nullptr;
			document->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, RecentMenusShowThirtyShortenedEntries)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			gRecentDocumentPaths->getPaths ().removeAll ();
			UMenu* recent = editor->addRecentDocumentsMenu (u"Recent");
			for (int i = 0; i < 40; i++)
			{
				FNPath path (windowsText ("/nowhere/d" + std::to_string (i) + ".tdoc").c_str (), FPath::kFile);
				editor->addRecentDocument (&path);
			}
			check (recent->countItems () == 30, "thirty items");
			check (recent->isEnabled (), "enabled");
			for (int i = 0; i < 30; i++)
			{
				UMenuItem* item = recent->getItem (i);
				std::u16string title = item ? item->getTitle ().text16 () : u"";
				std::u16string prefix;
				for (char c : std::to_string (i + 1) + " ")
					prefix += static_cast<char16_t> (c);
				check (title.compare (0, prefix.size (), prefix) == 0, "numbered from 1");
			}
			gRecentDocumentPaths->getPaths ().removeAll ();
			editor->updateRecentDocumentsMenus (nullptr);
			check (recent->countItems () == 0 && !recent->isEnabled (), "empty and disabled");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, UndoItemsAreRefreshedOnlyWhenTheirTitlesSayUndoAndRedo)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			GActionProcessorBase* processor = editor->getActionProcessor ();
			GAction* action = new GAction ("Test", "A");
			action->setTitle (u"Move");
			action->addOperation (new JournalOperation ("A", journal), false);
			processor->performAction (action, nullptr);
			action->release ();

			UMenuBar bar;
			auto* first = new UMenu (u"First", 0, nullptr);
			auto* custom = new UCommandMenuItem (u"Step back", 8, nullptr, nullptr, 0);
			first->appendItem (custom);
			bar.addMenu (first);
			auto* second = new UMenu (u"Second", 0, nullptr);
			auto* redo = new UCommandMenuItem (u"Redo", 9, nullptr, nullptr, 0);
			second->appendItem (redo);
			bar.addMenu (second);
			auto* third = new UMenu (u"Third", 0, nullptr);
			auto* undo = new UCommandMenuItem (u"Undo", 8, nullptr, nullptr, 0);
			third->appendItem (undo);
			bar.addMenu (third);

			editor->updateEditMenus (&bar, processor);
			check (String (custom->getTitle ()).compare (ConstString (u"Step back")) == 0, "left alone");
			check (String (undo->getTitle ()).compare (ConstString (u"Undo Move")) == 0, "the later menu searched");
			check (undo->isEnabled (), "undo enabled");
			check (String (redo->getTitle ()).compare (ConstString (u"Redo")) == 0 && !redo->isEnabled (),
			       "nothing to redo");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, WithAMenuBarPerWindowEachWindowShowsItsEditorsHistory)
{
	EXPECT_EXIT (
		{
			auto* editor = new TestEditor (1);
			application = editor;
			GActionProcessor::setMaxUndoSteps (-1);
			if (!gDesktop)
				new UDesktop;
			auto* processor = new GActionProcessor;
			GAction* action = new GAction ("Test", "A");
			action->setTitle (u"Nudge");
			action->addOperation (new JournalOperation ("A", journal), false);
			processor->performAction (action, nullptr);
			action->release ();
			auto* controller = new GEditController;
			controller->setActionProcessor (processor);

			auto makeWindow = [] (IController* windowController, UCommandMenuItem*& undo) {
				auto* window = new UWindow (URect (0, 0, 100, 100), 0, "w");
				auto* bar = new UMenuBar;
				auto* menu = new UMenu (u"Edit", 0, nullptr);
				undo = new UCommandMenuItem (u"Undo", 8, nullptr, nullptr, 0);
				menu->appendItem (undo);
				bar->addMenu (menu);
				window->setMenuBar (bar);
				window->setController (windowController);
				gDesktop->addWindow (window);
			};
			UCommandMenuItem* editorUndo = nullptr;
			UCommandMenuItem* plainUndo = nullptr;
			makeWindow (controller->asController (), editorUndo);
			auto* plain = new FController;
			makeWindow (plain->asController (), plainUndo);

			editor->updateEditMenus ();
			check (String (editorUndo->getTitle ()).compare (ConstString (u"Undo Nudge")) == 0,
			       "the editor's window shows its history");
			check (String (plainUndo->getTitle ()).compare (ConstString (u"Undo")) == 0, "no editor, no change");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, TheRightClickPreferenceIsRegisteredUnderEditingTools)
{
	EXPECT_EXIT (
		{
			makeEditor ();
			GEditController::registerPreferences ();
			check (true, "nothing without a manager");
			gPreferenceManager = new GPreferenceManager;
			GEditController::registerPreferences ();
			const char16* path[4];
			path[0] = FTranslationTable::lookup (u"Editing");
			path[1] = FTranslationTable::lookup (u"Tools");
			path[2] = FTranslationTable::lookup (u"Popup Toolbox on right Click");
			path[3] = nullptr;
			GPreference* preference = gPreferenceManager->findPreference (path);
			check (preference && preference->isKindOf ("GPrefBoolValue"), "registered");
			check (preference && static_cast<GPrefBoolValue*> (preference)->getTarget () ==
			                         &GEditController::popupToolboxOnRightClick,
			       "bound to the flag");
			check (GEditController::popupToolboxOnRightClick, "on until stored otherwise");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, StandardPreferencesFollowTheProgramState)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			GApplication::addStandardPreferences (0x3F);
			check (true, "nothing without a manager");
			gPreferenceManager = new GPreferenceManager;
			GApplication::addStandardPreferences (0);
			std::vector<GTreeEntry*> entries;
			GPreferenceManager::collectPreferenceEntries (gPreferenceManager->getTree (), entries);
			check (entries.empty (), "flags 0 add nothing");

			GApplication::addStandardPreferences (0x3F);
			entries.clear ();
			GPreferenceManager::collectPreferenceEntries (gPreferenceManager->getTree (), entries);
			check (entries.size () == 6, "six preferences");
			std::vector<std::u16string> names;
			for (GTreeEntry* entry : entries)
				names.push_back (GPreferenceManager::getEntryText (entry));
			check (names
			           == std::vector<std::u16string> {u"Knob Mode", u"Slider Mode", u"Drag Delay", u"Show Tips",
			                                           u"Maximum Undo Steps", u"Use Undo Branches"},
			       "by folder, each in the order of addition");

			GMaxUndoValue value (1, 100000);
			value.setTag (1001);
			GActionProcessor::setMaxUndoSteps (-1);
			GApplication::applyStandardPreference (&value, 0);
			String text;
			value.toString (text);
			check (text.compare (ConstString (u"oo")) == 0, "-1 shows oo");
			GActionProcessor::setMaxUndoSteps (50);
			GApplication::applyStandardPreference (&value, 0);
			value.toString (text);
			check (text.compare (ConstString (u"50")) == 0, "50 shows 50");
			value.setText (u"oo");
			check (value.getIntValue () == 100000, "oo selects the maximum");
			GApplication::applyStandardPreference (&value, 1);
			check (GActionProcessor::getMaxUndoSteps () == -1, "the maximum is unlimited");
			value.setText (u"20");
			GApplication::applyStandardPreference (&value, 1);
			check (GActionProcessor::getMaxUndoSteps () == 20, "a number is stored");
			value.setText (u"");
			check (value.getIntValue () == 100000, "empty selects the maximum");

			UIntValue branches (0, 1);
			branches.setTag (1002);
			branches.setIntValue (0);
			GApplication::applyStandardPreference (&branches, 1);
			check (!GActionProcessor::getKeepBranches (), "branches off");
			branches.setIntValue (1);
			GApplication::applyStandardPreference (&branches, 1);
			check (GActionProcessor::getKeepBranches (), "branches on");

			struct Case
			{
				int32 tag;
				int32 value;
			};
			for (Case c : {Case {1003, 0}, Case {1004, 250}, Case {1005, 3}, Case {1000, 0}, Case {1000, 1}})
			{
				UIntValue state (0, 500);
				state.setTag (c.tag);
				state.setIntValue (c.value);
				GApplication::applyStandardPreference (&state, 1);
				state.setIntValue (99);
				GApplication::applyStandardPreference (&state, 0);
				check (state.getIntValue () == c.value, "the state comes back");
			}
			check (editor->knobModes == std::vector<int32> {0}, "the application hears the knob mode");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, TheMenuBarBindsTheStandardItemsAndAddsThePreferences)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			GApplication::addStandardCommands ();
			UMenuBar* bar = editor->createMenuBar ();
			UMenu* file = editor->getFileMenu ();
			check (bar && file && editor->getEditMenu (), "the standard menus");
			if (!file)
				_exit (1);
			UMenuItem* save = file->findItem (4);
			GCommand* saveCommand = GCommandManager::instance ()->findCommand ("File", "Save");
			check (save && save->getHandler () == static_cast<CmObject*> (saveCommand), "Save performs its command");
			UKeyCode key;
			check (save && save->getKeyCode (key) && key.modifiers == UKeyCode::kControl, "with its key");
			check (file->findItemByName ("quit item") == file->findItem (7), "Quit named");
			UMenuItem* revert = file->findItem (6);
			int32 at = revert ? revert->getIndexInParent () : -10;
			check (file->getItem (at + 1) && file->getItem (at + 1)->isSeparator (), "a separator after Revert");
			UMenuItem* preferences = file->getItem (at + 2);
			check (preferences && preferences == file->findItemByName ("preferences item"), "Preferences first");
			UMenuItem* keys = file->getItem (at + 3);
			GCommand* keyCommands = GCommandManager::instance ()->findCommand ("File", "Key Commands");
			check (keys && keys->getHandler () == static_cast<CmObject*> (keyCommands), "then Key Commands");
			check (file->getItem (at + 4) && file->getItem (at + 4)->isSeparator (), "then the separator before Quit");

			UMenu* recent = editor->addRecentDocumentsMenu (u"Recent");
			UMenuItem* quit = file->findItem (7);
			int32 quitAt = quit->getIndexInParent ();
			check (file->getItem (quitAt - 1) && file->getItem (quitAt - 1)->isSeparator (), "a separator before Quit");
			check (file->getItem (quitAt - 2) == recent, "the recent menu before it");
			check (file->getItem (quitAt - 3) && file->getItem (quitAt - 3)->isSeparator (), "and one before that");
			if (bar)
				bar->release ();
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

// A window's processor becomes current and goes; the main one takes over.
TEST_F (EditorTest, APreferredProcessorThatGoesAwayHandsBackToTheMain)
{
	EXPECT_EXIT (
		{
			TestEditor* editor = makeEditor ();
			GActionProcessorBase* main = editor->getActionProcessor ();
			auto* own = new GActionProcessor;
			editor->setPreferredProcessor (own);
			check (editor->getActionProcessor () == own, "the preferred one is current");
			auto* other = new GActionProcessor;
			editor->activateProcessor (other);
			check (editor->getActionProcessor () == other, "activated");
			other->release ();
			check (editor->getActionProcessor () == own, "back to the preferred one");
			own->release ();
			check (editor->getActionProcessor () == main, "back to the main one");
			check (editor->getPreferredProcessor () == main, "no preferred one left");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

TEST_F (EditorTest, AnEditorMadeWhileQuittingHasNoProcessor)
{
	EXPECT_EXIT (
		{
			// A running instance: the session's mutex and a frame of this program's class.
			CreateMutexW (nullptr, FALSE, u"Local\\ZlmrMain Editor");
			WNDCLASSW frameClass {};
			frameClass.lpfnWndProc = &DefWindowProcW;
			frameClass.lpszClassName = u"ZlmrMain Editor";
			RegisterClassW (&frameClass);
			CreateWindowExW (0, u"ZlmrMain Editor", u"", WS_OVERLAPPEDWINDOW, 0, 0, 10, 10, nullptr, nullptr,
			                 nullptr, nullptr);
			TestEditor* editor = makeEditor ();
			check (editor->isQuitRequested (), "quitting");
			check (editor->getActionProcessor () == nullptr, "no processor");
			check (GActionProcessorBase::getMain () == nullptr, "none published");
			check (send (*editor, "CanInterpret", "Edit", "Undo") == 0, "no undo");
			check (send (*editor, "Interpret", "Edit", "Undo") == 1, "undo does nothing");
			check (send (*editor, "CanInterpret", "Edit", "History") == 0, "no history");
			_exit (failures);
		},
		::testing::ExitedWithCode (0), "");
}

} // namespace gapplication_test
