// Fuzz target: the line-oriented text form of key-commands files, which the
// user imports from anywhere, read into a manager with a few commands.

#include "base/fmemorystream.h"
#include "graphed/gcommandmanager.h"
#include "graphed/gkeycommandimport.h"
#include "gui/dialogs/ukeycode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::vector<uint8_t> copy (data, data + size);
	TRefHolder<FMemoryStream> stream (
	    new FMemoryStream (copy.empty () ? nullptr : copy.data (), static_cast<int32> (copy.size ())), false);
	GCommandManager manager;
	manager.addCommand ("File", "Save", nullptr, UKeyCode (u's', 0, UKeyCode::kControl));
	manager.addCommand ("Edit", "Cut", nullptr, UKeyCode ());
	manager.addCommand ("Pad", "Minus", nullptr, UKeyCode (0, 37, 0));
	readKeyCommandsText (manager, stream);
	manager.removeAllCommands ();
	return 0;
}
