// The application's skin loading: the checks before a skin is loaded with
// their alert texts, remembering only a skin that loaded, the order in which
// the default skin is looked for, and the loader thread of start-up.

#include "../dialogs/alertrecorder.h"
#include "appfixture.h"

#include "base/fonetime.h"
#include "storage/fdefaultpool.h"
#include "storage/fnpath.h"
#include "storage/fskinmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string skinText (const std::string& name)
{
	return "<skin><header><info name=\"Skin-Name\" value=\"" + name + "\"/></header></skin>";
}

class RefusingApplication: public UApplication
{
public:
	RefusingApplication () : UApplication (1, "Refusing") {}
	bool acceptsSkin () override { return false; }
};

class SkinLoadingTest: public PrivateWorldTest
{
protected:
	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		OneTimeProcedure::runStartup (50);  // the file types
		std::filesystem::create_directories (base + "/program/Skins");
		FDefaultPool::instance ()->removeDefaults ("UApplication", 0);
		savedServices = gSkinServices;
		recorder->install ();
	}
	void TearDown () override
	{
		recorder->uninstall ();
		recorder->release ();
		if (FSkinManager::instance)
			FSkinManager::instance->release ();
		FSkinManager::instance = nullptr;
		FDefaultPool::instance ()->removeDefaults ("UApplication", 0);
		gSkinServices = savedServices;
		PrivateWorldTest::TearDown ();
		getApplicationFolder () = FNPath (FPath::kFolder);
	}

	UApplication& app ()
	{
		if (!application)
			use (new UApplication (1, "Trackloft"));
		return *application;
	}
	// The controller's start-up fixes the program folder: ours replaces it.
	void use (UApplication* made)
	{
		application = made;
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	}
	// The skins folder beside the program; the scan makes current the one of
	// the name.
	FSkinManager& manager (const char16_t* current = u"")
	{
		if (!FSkinManager::instance)
			FSkinManager::instance = new FSkinManager;
		FSkinManager::instance->scanSkins (current);
		return *FSkinManager::instance;
	}
	std::u16string win (const std::string& relative) const
	{
		std::u16string text = u"Z:";
		for (char c : base + "/" + relative)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
	FNPath path (const std::string& relative) const
	{
		FNPath result (win (relative).c_str (), FPath::kFile);
		result.updateFileType (false);
		return result;
	}
	void writeFile (const std::string& relative, const std::string& bytes) const
	{
		std::ofstream out (base + "/" + relative, std::ios::binary);
		out << bytes;
	}
	void remember (const FNPath& skin)
	{
		FDefaultPool::instance ()->setObject ("UApplication", "LastSkinfile", new FNPath (skin), 0);
	}
	// The remembered skin's full path, or "" when none is stored.
	std::u16string remembered () const
	{
		CmObject* stored = FDefaultPool::instance ()->getObject ("UApplication", "LastSkinfile", "FNPath", 0);
		if (!stored)
			return u"";
		String full;
		static_cast<FNPath*> (stored)->getFullPath (full);
		return full.text16 ();
	}
	static std::u16string full (const FNPath& skin)
	{
		String text;
		skin.getFullPath (text);
		return text.text16 ();
	}
	std::vector<std::u16string> alerts ()
	{
		return recorder->shown;
	}

	SkinServices savedServices;
	// The alerts are answered as they open.
	AlertRecorder* recorder = new AlertRecorder;
};

} // namespace

TEST_F (SkinLoadingTest, FailuresAreReportedInEnglishAndNeverRemembered)
{
	writeFile ("program/Skins/Good.xml", skinText ("Good"));
	writeFile ("outside.xml", skinText ("Outside"));
	writeFile ("broken.xml", "<skin><header>");
	FNPath missing = path ("program/Skins/Gone.xml");
	FNPath outside = path ("outside.xml");
	FNPath broken = path ("broken.xml");

	app ();
	// Without a skin manager only the file and its parsing are checked.
	EXPECT_FALSE (app ().loadSkin (&missing, true));
	EXPECT_FALSE (app ().loadSkin (&broken, true));
	EXPECT_FALSE (app ().loadSkin (&broken, false));
	std::vector<std::u16string> shown = alerts ();
	ASSERT_EQ (shown.size (), 2u);
	EXPECT_EQ (shown[0], u"Skin file '" + full (missing) + u"' not found!");
	EXPECT_EQ (shown[1].rfind (u"Skin parsing failed: ", 0), 0u) << std::string (shown[1].begin (), shown[1].end ());
	EXPECT_NE (shown[1].find (u"\nContext: "), std::u16string::npos);

	// A skin the manager does not know.
	manager ();
	recorder->shown.clear ();
	EXPECT_FALSE (app ().loadSkin (&outside, true));
	EXPECT_EQ (alerts (), (std::vector<std::u16string> {u"'outside.xml' is not a valid skin file for this application!"}));
	EXPECT_EQ (remembered (), u"");

	// A known skin loads, becomes current and is remembered.
	FNPath good = path ("program/Skins/Good.xml");
	EXPECT_TRUE (app ().loadSkin (&good, true));
	EXPECT_EQ (remembered (), full (good));
	ASSERT_NE (FSkinManager::instance->getCurrentPack (), nullptr);
	EXPECT_EQ (std::u16string (FSkinManager::instance->getCurrentPack ()->getSkinName ().text16 ()), u"Good");
}

TEST_F (SkinLoadingTest, ASkinTheApplicationRefusesLoadsButIsNotRemembered)
{
	writeFile ("program/Skins/Good.xml", skinText ("Good"));
	use (new RefusingApplication);
	manager ();
	FNPath good = path ("program/Skins/Good.xml");
	EXPECT_FALSE (application->loadSkin (&good, true));
	EXPECT_EQ (remembered (), u"");
	EXPECT_EQ (FSkinManager::instance->getCurrentPack (), nullptr);
	EXPECT_TRUE (alerts ().empty ());
}

TEST_F (SkinLoadingTest, TheSkinManagerHandsAChosenSkinToTheApplication)
{
	writeFile ("program/Skins/Good.xml", skinText ("Good"));
	app ();
	manager ();
	ASSERT_NE (gSkinServices.loadSkin, nullptr);
	FNPath good = path ("program/Skins/Good.xml");
	EXPECT_TRUE (gSkinServices.loadSkin (&good, true));
	EXPECT_EQ (remembered (), full (good));
}

TEST_F (SkinLoadingTest, DefaultSkinIsTheRememberedOneThenTheManagersDefaultThenTheFirst)
{
	writeFile ("program/Skins/Alpha.xml", skinText ("Alpha"));
	writeFile ("program/Skins/Beta.xml", skinText ("Beta"));
	FNPath alpha = path ("program/Skins/Alpha.xml");
	FNPath beta = path ("program/Skins/Beta.xml");

	// Nothing remembered, no default: the first pack.
	app ();
	manager ();
	ASSERT_EQ (FSkinManager::instance->countSkinPacks (), 2);
	FNPath first (*static_cast<FNPath*> (FSkinManager::instance->getSkinPack (0)->getPath ()));
	EXPECT_TRUE (app ().loadDefaultSkin (true));
	EXPECT_EQ (remembered (), full (first));

	// The remembered skin comes before the manager's default.
	const FNPath& other = first == alpha ? beta : alpha;
	remember (other);
	manager (u"Alpha");
	EXPECT_TRUE (app ().loadDefaultSkin (true));
	EXPECT_EQ (remembered (), full (other));

	// A remembered skin whose file went is skipped for the default, which is
	// then remembered.
	remember (beta);
	std::filesystem::remove (base + "/program/Skins/Beta.xml");
	EXPECT_TRUE (app ().loadDefaultSkin (true));
	EXPECT_EQ (remembered (), full (alpha));
	EXPECT_TRUE (alerts ().empty ());
}

TEST_F (SkinLoadingTest, NoPathIsTriedTwice)
{
	writeFile ("program/Skins/Only.xml", skinText ("Only"));
	FNPath only = path ("program/Skins/Only.xml");
	app ();
	// Remembered, default and first pack are one skin, whose file then goes:
	// loading it would say it is missing, and nothing does.
	manager (u"Only");
	remember (only);
	std::filesystem::remove (base + "/program/Skins/Only.xml");
	EXPECT_FALSE (app ().loadDefaultSkin (true));
	EXPECT_TRUE (alerts ().empty ());
	EXPECT_EQ (remembered (), full (only));

	// An empty skins folder and nothing remembered: false without alerts.
	FDefaultPool::instance ()->removeDefaults ("UApplication", 0);
	FSkinManager::instance->release ();
	FSkinManager::instance = nullptr;
	manager ();
	EXPECT_FALSE (app ().loadDefaultSkin (true));
	EXPECT_TRUE (alerts ().empty ());
}

TEST_F (SkinLoadingTest, StartUpWaitsForTheLoaderThread)
{
	writeFile ("program/Skins/Good.xml", skinText ("Good"));
	app ();
	manager (u"Good");
	EXPECT_EQ (app ().getSkinLoadState (), -2);
	app ().startSkinLoader ();
	app ().startupComplete ();
	EXPECT_EQ (app ().getSkinLoadState (), 0);
	EXPECT_FALSE (gController->isQuitting ());
	EXPECT_EQ (remembered (), full (path ("program/Skins/Good.xml")));
}

TEST_F (SkinLoadingTest, AFailedBackgroundLoadEndsStartUpSilently)
{
	app ();
	manager ();
	app ().startSkinLoader ();
	app ().startupComplete ();
	EXPECT_EQ (app ().getSkinLoadState (), -1);
	EXPECT_TRUE (gController->isQuitting ());
	EXPECT_TRUE (alerts ().empty ());
}
