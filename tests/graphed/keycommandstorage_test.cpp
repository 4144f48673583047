// Key bindings and macros stored as the "Key Commands" tree and read from the
// older "Key Commands.bin". The alerts here need an application controller,
// whose end runs the exit procedures: this file runs after the browser's test.

#include "commandtesting.h"
#include "gui/dialogs/alertrecorder.h"
#include "storage/tempfolder.h"

#include "base/fattributes.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommand.h"
#include "gui/dialogs/ukeycode.h"
#include "storage/fattrfile.h"
#include "storage/fnfilesystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The constructor takes a character, a key number and the modifier bits. Ctrl+K is given by its
// character, while the two function keys leave the character at 0 and rely on the number.
const UKeyCode kCtrlK (u'k', 0, UKeyCode::kControl);
const UKeyCode kF5 (0, 44, 0);
const UKeyCode kF6 (0, 45, 0);

// Turns a key lookup into one comparable text, such as "Tools/Zoom". A key with no binding gives
// "none" instead of a null pointer, so a failed expectation prints what the key is bound to.
std::string boundName (GCommandManager& manager, const UKeyCode& key)
{
	GKeyCommand* binding = manager.findKeyCommand (key);
	return binding ? std::string (binding->getCategory ().text8 ()) + "/" + binding->getName ().text8 () : "none";
}

// Gives the text form that storage writes for a key, so that the tests can build stored entries
// and expected lines without spelling out key names. The text is made wide before its 16-bit
// characters are read.
std::u16string portable (const UKeyCode& key)
{
	String text;
	key.toString (text, false);
	text.makeWide ();
	return text.text16 ();
}

// The stored command entries as "category|name|key,key" lines.
std::vector<std::string> describe (FAttributes* tree)
{
	// The loops run until the sub-list yields null and release what they are given. The walk
	// leaves the tree usable: the first test describes a tree and then restores a manager from the
	// same one.
	std::vector<std::string> lines;
	while (FAttributes* group = tree->getNextFromSubList ("Categories"))
	{
		const char8* category = group->getString8Ptr ("Name");
		while (FAttributes* command = group->getNextFromSubList ("Commands"))
		{
			std::string line = std::string (category ? category : "?") + "|" + command->getString8Ptr ("Name") + "|";
			// A single key is stored as a plain string and several keys as a string list, so the
			// plain form is tried first. The prefixes "one:" and "list:" keep the two forms apart
			// in the result; a command without keys ends in a bare "|".
			if (const char8* one = command->getString8Ptr ("Key"))
				line += std::string ("one:") + one;
			else
			{
				String key;
				int n = 0;
				// The counter picks the separator: the first key is preceded by "list:" and later
				// ones by a comma, so two keys a and b read "list:a,b". With no list the loop adds
				// nothing.
				while (command->getNextFromStringList ("Key", key))
					line += std::string (n++ ? "," : "list:") + key.text8 ();
			}
			lines.push_back (line);
			command->release ();
		}
		group->release ();
	}
	return lines;
}

} // namespace

TEST (KeyCommandStorage, KeysAreStoredAsOneTextAListOrNothing)
{
	GCommandManager manager;
	manager.addCommand ("Tools", "Zoom", nullptr, kCtrlK);
	// Adding the same command again with another key gives it a second binding, which is what
	// makes its stored form a list.
	manager.addCommand ("Tools", "Zoom", nullptr, kF5);
	manager.addCommand ("Tools", "Pan", nullptr, kF6);
	manager.addCommand ("Tools", "Fit", nullptr, UKeyCode ());
	// The last argument is a group. The command's category stays "View", but it is written under
	// "Tools", so restoring must map the stored group back to the real category.
	manager.addCommand ("View", "Rulers", nullptr, UKeyCode (), "Tools");
	// The false makes the holder take over the reference that comes from new rather than add its
	// own, so no release is needed at the end of the test.
	TRefHolder<FAttributes> tree (new FAttributes, false);
	ASSERT_TRUE (manager.storeAttributes (tree));
	EXPECT_FALSE (tree->contains ("Macros"));
	String ctrlK (portable (kCtrlK).c_str ());
	String f5 (portable (kF5).c_str ());
	String f6 (portable (kF6).c_str ());
	EXPECT_EQ (describe (tree), (std::vector<std::string> {
	                                std::string ("Tools|Zoom|list:") + ctrlK.text8 () + "," + f5.text8 (),
	                                std::string ("Tools|Pan|one:") + f6.text8 (),
	                                "Tools|Fit|",
	                                "Tools|Rulers|",
	                            }))
	    << "a command of a group is stored under the group";

	// Read back by a manager whose commands have other keys.
	GCommandManager other;
	// These keys differ from the stored ones on purpose. After the restore, a lookup of 46 must
	// find nothing, which tells replacing the keys apart from merely adding to them.
	other.addCommand ("Tools", "Zoom", nullptr, UKeyCode (0, 46, 0));
	other.addCommand ("Tools", "Fit", nullptr, UKeyCode (0, 47, 0));
	other.addCommand ("View", "Rulers", nullptr, UKeyCode (0, 48, 0), "Tools");
	// Pan starts without a key and is registered in a different order than in the first manager,
	// so F6 can reach it only through the stored name.
	other.addCommand ("Tools", "Pan", nullptr, UKeyCode ());
	ASSERT_TRUE (other.restoreAttributes (tree));
	EXPECT_EQ (boundName (other, kCtrlK), "Tools/Zoom");
	EXPECT_EQ (boundName (other, kF5), "Tools/Zoom");
	EXPECT_EQ (boundName (other, UKeyCode (0, 46, 0)), "none") << "the stored keys replace the registered ones";
	EXPECT_EQ (boundName (other, kF6), "Tools/Pan");
	EXPECT_FALSE (other.hasKeyCommand ("Tools", "Fit")) << "an entry without keys takes the keys away";
	EXPECT_FALSE (other.hasKeyCommand ("View", "Rulers")) << "found in its real category";
	// Each stored entry found a registered command here, so no binding is left waiting for one.
	EXPECT_EQ (other.countPendingKeyCommands (), 0);
}

TEST (KeyCommandStorage, TheLaterStoredBindingOfAKeyWins)
{
	GCommandManager manager;
	manager.addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	manager.addCommand ("Tools", "Pan", nullptr, UKeyCode ());
	TRefHolder<FAttributes> tree (new FAttributes, false);
	// The entries are built by hand because two commands with the same key are needed in one tree.
	// They are not released here: adding them to a sub-list hands them over to the tree.
	auto* group = new FAttributes;
	group->setString8 ("Name", "Tools");
	for (const char* name : {"Zoom", "Pan"})
	{
		auto* command = new FAttributes;
		command->setString8 ("Name", name);
		// Both commands get Ctrl+K. Zoom is restored first and takes the key, then Pan takes it
		// away, which leaves Zoom with no binding at all.
		command->setString16 ("Key", portable (kCtrlK).c_str ());
		group->addToSubList ("Commands", command);
	}
	tree->addToSubList ("Categories", group);
	ASSERT_TRUE (manager.restoreAttributes (tree));
	EXPECT_EQ (boundName (manager, kCtrlK), "Tools/Pan");
	EXPECT_FALSE (manager.hasKeyCommand ("Tools", "Zoom"));
}

namespace {

// A stored macro "M" of the steps, and a "Macro" category entry binding it.
FAttributes* storedMacro (const char* name, const std::vector<std::pair<const char*, const char*>>& steps)
{
	// The caller owns the returned tree and has to release it; the tests do so by putting it into
	// a holder. The macro, its steps and the binding belong to the tree.
	auto* tree = new FAttributes;
	auto* macro = new FAttributes;
	macro->setString8 ("Name", name);
	for (auto& [category, step] : steps)
	{
		auto* entry = new FAttributes;
		// A step names its command by category and name, just as text. Whether such a command
		// exists is decided when a manager restores the tree, so steps may name unknown commands.
		entry->setString8 ("Category", category);
		entry->setString8 ("Name", step);
		macro->addToSubList ("Commands", entry);
	}
	tree->addToSubList ("Macros", macro);
	auto* group = new FAttributes;
	// The key of a macro is not part of its "Macros" entry. It is stored like that of a normal
	// command, under the category "Macro", so the macro must exist by the time this binding is
	// applied.
	group->setString8 ("Name", "Macro");
	auto* binding = new FAttributes;
	binding->setString8 ("Name", name);
	binding->setString16 ("Key", portable (kF6).c_str ());
	group->addToSubList ("Commands", binding);
	tree->addToSubList ("Categories", group);
	return tree;
}

} // namespace

TEST (KeyCommandStorage, StoredMacrosCountOnlyWhileMacrosAreOn)
{
	GCommandManager manager;
	manager.addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	manager.addCommand ("View", "Rulers", nullptr, UKeyCode (), "Display");
	// Of the four steps two can survive: Tools/Zoom directly and Display/Rulers through its group.
	// Edit/Undo and Tools/Missing are there to be dropped.
	TRefHolder<FAttributes> tree (storedMacro ("M", {{"Tools", "Zoom"}, {"Edit", "Undo"}, {"Display", "Rulers"}, {"Tools", "Missing"}}), false);
	ASSERT_TRUE (manager.restoreAttributes (tree));
	EXPECT_EQ (manager.findCommand ("Macro", "M"), nullptr) << "macros are off";
	EXPECT_EQ (manager.countPendingKeyCommands (), 0) << "the \"Macro\" entry is ignored";

	// The same tree is restored a second time, so the switch is the one thing that differs from
	// the pass above.
	manager.setMacrosEnabled (true);
	ASSERT_TRUE (manager.restoreAttributes (tree));
	GCommand* found = manager.findCommand ("Macro", "M");
	ASSERT_NE (found, nullptr);
	// The lookup returns the base command type. Checking the class first keeps the cast below
	// valid.
	ASSERT_TRUE (found->isKindOf (GMacroCommand::classID ()));
	auto* macro = static_cast<GMacroCommand*> (found);
	ASSERT_EQ (macro->countCommands (), 2) << "Undo is not recordable, unknown commands are dropped";
	EXPECT_EQ (macro->getCommand (1), manager.findCommand ("View", "Rulers")) << "a group resolves to its category";
	EXPECT_EQ (boundName (manager, kF6), "Macro/M");

	TRefHolder<FAttributes> stored (new FAttributes, false);
	ASSERT_TRUE (manager.storeAttributes (stored));
	TRefHolder<FAttributes> macros (stored->getNextFromSubList ("Macros"), false);
	ASSERT_NE (macros.get (), nullptr);
	TRefHolder<FAttributes> step (macros->getNextFromSubList ("Commands"), false);
	// Steps come back in stored order. The first one is Zoom, which the assignment replaces in the
	// holder, so the checks below look at Rulers, the step that has both a category and a
	// differing group.
	step = TRefHolder<FAttributes> (macros->getNextFromSubList ("Commands"), false);
	ASSERT_NE (step.get (), nullptr);
	EXPECT_STREQ (step->getString8Ptr ("Category"), "Display") << "a step is stored by its group";

	manager.setMacrosEnabled (false);
	TRefHolder<FAttributes> off (new FAttributes, false);
	ASSERT_TRUE (manager.storeAttributes (off));
	EXPECT_FALSE (off->contains ("Macros"));
}

TEST (KeyCommandStorage, AReleasedCommandLeavesEveryMacro)
{
	GCommandManager manager;
	manager.setMacrosEnabled (true);
	manager.addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	manager.addCommand ("View", "Rulers", nullptr, UKeyCode ());
	// "Inner" has to be restored before "Outer", since a step is resolved to a command at the
	// restore and an unknown one would be dropped.
	TRefHolder<FAttributes> inner (storedMacro ("Inner", {{"Tools", "Zoom"}}), false);
	ASSERT_TRUE (manager.restoreAttributes (inner));
	TRefHolder<FAttributes> outer (storedMacro ("Outer", {{"Macro", "Inner"}, {"View", "Rulers"}, {"Tools", "Zoom"}}), false);
	ASSERT_TRUE (manager.restoreAttributes (outer));
	// This pointer is used to the end of the test. It stays valid because the later restores bring
	// in "Inner" alone and the removals name other categories, up to the point where everything is
	// removed.
	auto* outerMacro = static_cast<GMacroCommand*> (manager.findCommand ("Macro", "Outer"));
	ASSERT_NE (outerMacro, nullptr);
	ASSERT_EQ (outerMacro->countCommands (), 3);

	// Restoring "Inner" again releases the one that "Outer" runs.
	ASSERT_TRUE (manager.restoreAttributes (inner));
	// The count goes from 3 to 2 because the old "Inner" left the macro as it was released. The
	// new macro of the same name is not put in its place, so the first step is now Rulers.
	EXPECT_EQ (outerMacro->countCommands (), 2);
	EXPECT_NE (outerMacro->getCommand (0), manager.findCommand ("Macro", "Inner"));

	// Removing the category releases Zoom, which is a step of both macros: "Outer" goes from 2
	// steps to 1 and the new "Inner" from 1 to 0. An emptied macro stays registered.
	manager.removeCategory ("Tools");
	EXPECT_EQ (manager.findCommand ("Tools", "Zoom"), nullptr);
	ASSERT_EQ (outerMacro->countCommands (), 1);
	EXPECT_EQ (outerMacro->getCommand (0), manager.findCommand ("View", "Rulers"));
	auto* innerMacro = static_cast<GMacroCommand*> (manager.findCommand ("Macro", "Inner"));
	ASSERT_NE (innerMacro, nullptr);
	EXPECT_EQ (innerMacro->countCommands (), 0);

	// Rulers was the last step left, so the single removal of a command must clean up macros in
	// the same way as the removal of a category.
	manager.removeCommand ("View", "Rulers");
	EXPECT_EQ (outerMacro->countCommands (), 0);
	manager.removeAllCommands ();
	EXPECT_EQ (manager.countCommands (), 0);
}

namespace {

// The bytes of a manager's binary form.
std::string binaryForm (GCommandManager& manager)
{
	FMemoryStream stream;
	{
		// The inner scope ends the archive before the stream is read, so anything it still writes
		// on closing is part of the returned bytes.
		CmOffsetArchive archive (&stream, true, nullptr);
		EXPECT_TRUE (manager.writeToStream (archive));
	}
	// The length is passed explicitly because the binary form can hold zero bytes, at which a
	// plain C string would end.
	return std::string (static_cast<const char*> (stream.getData ()), static_cast<size_t> (stream.getSize ()));
}

bool readBinary (GCommandManager& manager, const std::string& bytes)
{
	// The stream wants writable memory and does not get the caller's string. The copy is declared
	// first, so it outlives both the stream and the archive that read from it.
	std::string copy (bytes);
	FMemoryStream stream (copy.data (), static_cast<int32> (copy.size ()));
	CmOffsetArchive archive (&stream, false, nullptr);
	return manager.readFromStream (archive);
}

// The settings folder is "data", the program folder "program"; the process-
// wide manager is emptied before and after.
struct KeyCommandFiles: TempFolder
{
	void SetUp () override
	{
		// The base class has to run first, since the host and win paths below lie in the temporary
		// folder it sets up.
		TempFolder::SetUp ();
		std::filesystem::create_directories (host ("data"));
		std::filesystem::create_directories (host ("program"));
		getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
		// The load and store functions are static and work on this one instance, so commands left
		// by another test would change what is found here.
		manager = GCommandManager::instance ();
		manager->removeAllCommands ();
	}
	void TearDown () override
	{
		manager->removeAllCommands ();
		// One test turns persistence off. Setting it back here covers the case that the test stops
		// at a failed assertion before it does so itself.
		manager->setPersistent (true);
		getApplicationDataFolder () = FNPath (FPath::kFolder);
		getApplicationFolder () = FNPath (FPath::kFolder);
		TempFolder::TearDown ();
	}

	GCommandManager* manager = nullptr;
};

} // namespace

TEST (KeyCommandStorage, TheBinaryFormRoundTrips)
{
	GCommandManager manager;
	manager.addCommand ("Tools", "Zoom", nullptr, kCtrlK);
	// The character U+0100 does not fit into 8 bits, so this binding survives only if the format
	// keeps the full character and the modifier.
	manager.addCommand ("Tools", "Zoom", nullptr, UKeyCode (u'\u0100', 0, UKeyCode::kAlt));
	manager.addCommand ("Tools", "Fit", nullptr, UKeyCode ());
	// No such command is registered in this manager, so the binding is merely pending and must not
	// appear in the bytes.
	manager.addKeyCommand ("Gone", "Away", kF5);
	std::string bytes = binaryForm (manager);

	GCommandManager other;
	other.addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	other.addCommand ("Tools", "Fit", nullptr, kF6);
	ASSERT_TRUE (readBinary (other, bytes));
	EXPECT_EQ (boundName (other, kCtrlK), "Tools/Zoom");
	EXPECT_EQ (boundName (other, UKeyCode (u'\u0100', 0, UKeyCode::kAlt)), "Tools/Zoom");
	EXPECT_FALSE (other.hasKeyCommand ("Tools", "Fit")) << "a zero key takes the keys away";
	EXPECT_EQ (boundName (other, kF5), "none") << "bindings of unregistered commands are not written";

	GCommandManager later;
	ASSERT_TRUE (readBinary (later, bytes));
	// Nothing is registered in this manager. The two keys of Zoom are kept for later, but the
	// record of Fit holds a zero key and leaves nothing to wait for.
	EXPECT_EQ (later.countPendingKeyCommands (), 2) << "records with a key wait for their command";
	// The form starts with a 32-bit count. Four zero bytes mean no records, and four FF bytes are
	// -1 in either byte order; both are accepted as a successful read of nothing.
	EXPECT_TRUE (readBinary (later, std::string (4, '\0'))) << "a count of 0";
	EXPECT_TRUE (readBinary (later, std::string ("\xFF\xFF\xFF\xFF", 4))) << "a negative count";
}

TEST_F (KeyCommandFiles, TheAttributeFileComesFirstAndTheBinaryFileIsTheFallback)
{
	manager->addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	// A separate manager produces the file, so the binding can reach the shared manager through
	// loading alone.
	GCommandManager source;
	source.addCommand ("Tools", "Zoom", nullptr, kCtrlK);
	writeFile ("program/Key Commands.bin", binaryForm (source));

	GCommandManager::loadKeyCommands ();
	EXPECT_EQ (boundName (*manager, kCtrlK), "Tools/Zoom") << "read from the binary file";
	EXPECT_TRUE (fileExists ("program/Key Commands.bin"));

	manager->removeKeyCommands ("Tools", "Zoom");
	// The key moves from Ctrl+K to F5 so that the attribute file and the binary file disagree. The
	// last checks can then tell which one was read.
	manager->addKeyCommand ("Tools", "Zoom", kF5);
	manager->setPersistent (false);
	GCommandManager::storeKeyCommands ();
	EXPECT_FALSE (fileExists ("data/Key Commands.xml")) << "not persistent";
	manager->setPersistent (true);
	GCommandManager::storeKeyCommands ();
	ASSERT_TRUE (fileExists ("data/Key Commands.xml"));
	EXPECT_NE (readFile ("data/Key Commands.xml").find ("KeyCommands"), std::string::npos);

	// The binding is dropped from memory before loading, otherwise F5 would be found even if
	// nothing had been read.
	manager->removeKeyCommands ("Tools", "Zoom");
	GCommandManager::loadKeyCommands ();
	EXPECT_EQ (boundName (*manager, kF5), "Tools/Zoom") << "the attribute file wins";
	EXPECT_EQ (boundName (*manager, kCtrlK), "none");
}

TEST_F (KeyCommandFiles, ABinaryFileWithNothingInItStaysInPlace)
{
	manager->addCommand ("Tools", "Zoom", nullptr, kCtrlK);
	// A count of 0 is a valid file that has no records. It is neither deleted nor allowed to clear
	// the bindings that exist.
	writeFile ("program/Key Commands.bin", std::string (4, '\0'));
	GCommandManager::loadKeyCommands ();
	EXPECT_TRUE (fileExists ("program/Key Commands.bin"));
	EXPECT_EQ (boundName (*manager, kCtrlK), "Tools/Zoom") << "nothing was read";

	// One byte is shorter than the 4-byte count, so reading fails at the very start.
	writeFile ("program/Key Commands.bin", "\x01");
	GCommandManager::loadKeyCommands ();
	EXPECT_FALSE (fileExists ("program/Key Commands.bin")) << "a file that cannot be read goes";

	// A record cut short: the file goes too. Its alert finds no dialog
	// template here and closes at once.
	AlertWorld alerts;
	// The controller set the program's own folders.
	getApplicationDataFolder () = FNPath (win ("data").c_str (), FPath::kFolder);
	getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
	GCommandManager source;
	// The order matters: Pan is written first and Zoom last, so cutting the end damages the record
	// of Zoom and leaves that of Pan whole.
	source.addCommand ("Tools", "Pan", nullptr, kF5);
	source.addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	std::string bytes = binaryForm (source);
	manager->addCommand ("Tools", "Pan", nullptr, UKeyCode ());
	// Two bytes fewer leave the last record incomplete while the count still promises it. Had that
	// record been applied, its zero key would have taken Ctrl+K away from Zoom, which the last
	// check would show.
	writeFile ("program/Key Commands.bin", bytes.substr (0, bytes.size () - 2));
	GCommandManager::loadKeyCommands ();
	EXPECT_FALSE (fileExists ("program/Key Commands.bin"));
	EXPECT_EQ (boundName (*manager, kF5), "Tools/Pan") << "the records before the broken one count";
	EXPECT_EQ (boundName (*manager, kCtrlK), "Tools/Zoom") << "the broken record changes nothing";
}

TEST_F (KeyCommandFiles, MacrosThatWouldRunThemselvesLoseThoseSteps)
{
	manager->addCommand ("Tools", "Zoom", nullptr, UKeyCode ());
	// The macro switch belongs to the process-wide manager and is not reset by TearDown, so the
	// test puts the old value back at its end.
	const bool macrosWereOn = manager->areMacrosEnabled ();
	manager->setMacrosEnabled (true);
	// "Self" names itself; "A" and "B" name each other.
	const std::vector<std::pair<const char*, std::vector<std::pair<const char*, const char*>>>> stored = {
	    {"Self", {{"Tools", "Zoom"}, {"Macro", "Self"}}},
	    {"A", {{"Macro", "B"}, {"Tools", "Zoom"}}},
	    {"B", {{"Macro", "A"}, {"Macro", "B"}}},
	};
	TRefHolder<FAttributes> tree (new FAttributes, false);
	for (auto& [name, steps] : stored)
	{
		auto* macro = new FAttributes;
		macro->setString8 ("Name", name);
		for (auto& [category, step] : steps)
		{
			auto* entry = new FAttributes;
			entry->setString8 ("Category", category);
			entry->setString8 ("Name", step);
			macro->addToSubList ("Commands", entry);
		}
		tree->addToSubList ("Macros", macro);
	}
	// The tree goes through a real file because the loops are to be removed on the path of
	// loadKeyCommands, not just in a direct restore.
	ASSERT_TRUE (saveAttributesToXmlFile (u"Key Commands", "KeyCommands", tree, false));

	GCommandManager::loadKeyCommands ();
	for (const char* name : {"Self", "A", "B"})
	{
		auto* macro = static_cast<GMacroCommand*> (manager->findCommand ("Macro", name));
		ASSERT_NE (macro, nullptr) << name;
		// Checks each remaining step for a path back to its own macro, directly as in "Self" or
		// through another macro as in "A" and "B".
		for (int32 i = 0; i < macro->countCommands (); i++)
			ASSERT_FALSE (GMacroCommand::runsMacro (macro->getCommand (i), macro)) << name << " step " << i;
	}
	auto* self = static_cast<GMacroCommand*> (manager->findCommand ("Macro", "Self"));
	// "Self" was stored with two steps; the one that names itself is gone and Zoom is left.
	ASSERT_EQ (self->countCommands (), 1);
	EXPECT_EQ (self->getCommand (0), manager->findCommand ("Tools", "Zoom")) << "the other steps stay";
	// Running the macros is the final proof: with a loop left in place, execute would call itself
	// without end.
	for (const char* name : {"Self", "A", "B"})
		manager->findCommand ("Macro", name)->execute (0);
	manager->setMacrosEnabled (macrosWereOn);
}
