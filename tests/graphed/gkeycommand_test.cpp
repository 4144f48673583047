/*
 * Pins down how a key becomes the code it is compared by, and how the command manager finds a
 * command by its key. The first test compares codes directly. The second fills one manager step by
 * step, so each lookup depends on the bindings added before it, starting from a manager that has
 * none.
 */
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"

#include "gui/dialogs/ukeycode.h"

#include <gtest/gtest.h>

TEST (GKeyCommand, TheCodeIsTheCanonicalKey)
{
	EXPECT_EQ (GKeyCommand::keyCode (UKeyCode (u'a', 0, UKeyCode::kControl)),
	           GKeyCommand::keyCode (UKeyCode (u'A', 0, UKeyCode::kControl)));
	EXPECT_EQ (GKeyCommand::keyCode (UKeyCode (u'a', 0, UKeyCode::kControl)), 0x04910000u)
	    << "Ctrl in the top byte, the letter by its virtual key";
	EXPECT_NE (GKeyCommand::keyCode (UKeyCode (0, 2, 0)), GKeyCommand::keyCode (UKeyCode (0, 2, UKeyCode::kShift)));
}

TEST (GCommandManager, FindKeyCommandAnswersTheFirstBindingOfAKey)
{
	GCommandManager manager;
	UKeyCode f2 (0, 66, 0);
	UKeyCode ctrlS (u's', 0, UKeyCode::kControl);
	EXPECT_EQ (manager.findKeyCommand (f2), nullptr);
	EXPECT_TRUE (manager.addKeyCommand ("Focus", "Fore", f2));
	EXPECT_FALSE (manager.addKeyCommand ("File", "Save", f2)) << "the first binding of a key wins";
	EXPECT_TRUE (manager.addKeyCommand ("File", "Save", ctrlS));
	EXPECT_TRUE (manager.addKeyCommand ("File", "Save", UKeyCode ())) << "no key binds nothing";

	GKeyCommand* found = manager.findKeyCommand (f2);
	ASSERT_NE (found, nullptr);
	EXPECT_STREQ (found->getCategory ().text8 (), "Focus");
	EXPECT_STREQ (found->getName ().text8 (), "Fore");
	// Bound with a small s and looked up with a capital one: case does not make a different key.
	found = manager.findKeyCommand (UKeyCode (u'S', 0, UKeyCode::kControl));
	ASSERT_NE (found, nullptr);
	EXPECT_STREQ (found->getName ().text8 (), "Save");
	EXPECT_EQ (found->getRefCount (), 1u) << "the manager holds the one reference";
	EXPECT_EQ (manager.findKeyCommand (UKeyCode (0, 67, 0)), nullptr);
}
