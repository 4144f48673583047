// Reads arbitrary bytes as the help map "help map.txt" and as a documentation
// list, from a program folder of its own, and asks the help for a few
// locators. HTML Help is not there, so nothing is shown.

#include "gui/dialogs/uonlinehelp.h"
#include "gui/dialogs/umenu.h"
#include "storage/fnpath.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string programFolder ()
{
	static std::string folder = [] {
		char pattern[] = "/tmp/onlinehelp-fuzz-XXXXXX";
		std::string made = mkdtemp (pattern) ? pattern : "/tmp";
		std::filesystem::create_directories (made + "/Help");
		std::u16string text = u"Z:";
		for (char c : made)
			text += c == '/' ? u'\\' : static_cast<char16_t> (c);
		getApplicationFolder () = FNPath (text.c_str (), FPath::kFolder);
		return made;
	}();
	return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	const std::string folder = programFolder ();
	{
		std::ofstream out (folder + "/Help/help map.txt", std::ios::binary);
		out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
	}
	{
		std::ofstream out (folder + "/docs.xml", std::ios::binary);
		out.write (reinterpret_cast<const char*> (data), static_cast<std::streamsize> (size));
	}
	UOnlineHelp::initialize ();
	if (UOnlineHelp* help = UOnlineHelp::getInstance ())
	{
		// Without sections a request would show an alert; nobody answers here.
		if (help->getSections ().getCount () > 0)
			for (const char8* locator : {"toc", "index", "a", ""})
				help->showHelp (locator);
		FNPath list (getApplicationFolder ());
		list.descend (u"docs.xml", FPath::kFile);
		if (UMenu* menu = help->createDocumentationMenu (&list, nullptr))
			menu->release ();
	}
	UOnlineHelp::terminate ();
	return 0;
}
