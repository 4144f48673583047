// Fuzz target: the key bindings of "Key Commands.bin" and the "KeyCommands"
// tree of the attribute file "Key Commands", both read from bytes in the
// user's or the program's folder, into a manager with a few commands.

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "graphed/gcommandmanager.h"
#include "gui/dialogs/ukeycode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

// Runs the same input through two separate managers, first as a binary archive, then as an XML
// attribute tree. Both start from the commands registered here, so the bindings read meet existing
// commands, with and without a character in their key code, and a macro.
void registerCommands (GCommandManager& manager)
{
	manager.setMacrosEnabled (true);
	manager.addCommand ("File", "Save", nullptr, UKeyCode (u's', 0, UKeyCode::kControl));
	manager.addCommand ("Edit", "Undo", nullptr, UKeyCode (u'z', 0, UKeyCode::kControl));
	manager.addCommand ("View", "Zoom", nullptr, UKeyCode (0, 44, 0), "Display");
	manager.addMacro ("M", u"M");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (new FMemoryStream (copy.empty () ? nullptr : copy.data (),
		                                                     static_cast<int32> (copy.size ())),
		                                  false);
		GCommandManager manager;
		registerCommands (manager);
		{
			CmOffsetArchive archive (stream, false, nullptr);
			manager.readFromStream (archive);
		}
		// Added only after the read, so this command meets a manager that already holds whatever
		// the input left in it.
		manager.addCommand ("Tools", "Later", nullptr, UKeyCode ());
	}
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (new FMemoryStream (copy.empty () ? nullptr : copy.data (),
		                                                     static_cast<int32> (copy.size ())),
		                                  false);
		TRefHolder<FAttributes> tree (new FAttributes, false);
		{
			FAttrXmlContext context (stream, false);
			context.read ("KeyCommands", tree);
		}
		GCommandManager manager;
		registerCommands (manager);
		// The second restore of the same tree runs on a manager already changed by the first,
		// which covers repeated entries and replaced bindings.
		manager.restoreAttributes (tree);
		manager.restoreAttributes (tree);
		manager.addCommand ("Tools", "Later", nullptr, UKeyCode ());
		TRefHolder<FAttributes> stored (new FAttributes, false);
		// Storing comes before the removal, so the tree is written from a manager that still has
		// its commands.
		manager.storeAttributes (stored);
		manager.removeAllCommands ();
	}
	return 0;
}
