// Fuzz target: the window layouts as the user's attribute file "Window
// Layouts" and a project's tree hold them, and the binary forms of the
// manager and of a layout list, all read from bytes of a file.

#include "base/fattributes.h"
#include "base/fattrxml.h"
#include "base/fmemorystream.h"
#include "collect/cmarchive.h"
#include "gui/dialogs/uwindowmanager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

FMemoryStream* streamOver (std::vector<uint8_t>& copy)
{
	return new FMemoryStream (copy.empty () ? nullptr : copy.data (), static_cast<int32> (copy.size ()));
}

// Every layout and workspace written back in both forms.
void writeBack (UWindowManager& manager)
{
	TRefHolder<FAttributes> tree (new FAttributes, false);
	manager.storeAttributes (tree);
	manager.storeProjectData (tree);
	TRefHolder<FMemoryStream> out (new FMemoryStream, false);
	CmOffsetArchive archive (out, true, nullptr);
	manager.writeToStream (archive);
	for (int32 i = 0; i < manager.getWorkspaceCount (); i++)
		manager.getWorkspaceAt (i)->writeToStream (archive);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (streamOver (copy), false);
		TRefHolder<UWindowManager> manager (new UWindowManager, false);
		{
			CmOffsetArchive archive (stream, false, nullptr);
			manager->readFromStream (archive);
		}
		writeBack (*manager);
	}
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (streamOver (copy), false);
		TRefHolder<UWindowManager> manager (new UWindowManager, false);
		CmOffsetArchive archive (stream, false, nullptr);
		if (UWindowLayout* layout = manager->readLayoutFromStream (archive))
			layout->release ();
	}
	{
		std::vector<uint8_t> copy (data, data + size);
		TRefHolder<FMemoryStream> stream (streamOver (copy), false);
		TRefHolder<FAttributes> tree (new FAttributes, false);
		{
			FAttrXmlContext context (stream, false);
			context.read ("Layouts", tree);
		}
		TRefHolder<UWindowManager> manager (new UWindowManager, false);
		manager->restoreAttributes (tree);
		manager->restoreAttributes (tree);
		tree->setObject ("Workspaces", new FAttributes (*tree), true);
		manager->restoreProjectData (tree);
		manager->resetProjectData (nullptr);
		writeBack (*manager);
	}
	return 0;
}
