#include "graphed/ghtmlbrowser.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fwidechar.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/utranslator.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fregistry.h"

#include <windows.h>

#include <shellapi.h>

#include <atomic>
#include <cstring>

MetaClass GHTMLBrowser::metaClass ("GHTMLBrowser", nullptr, nullptr, &CmObject::metaClass);

GHTMLBrowser* GHTMLBrowser::instance = nullptr;

namespace {

constexpr const char16* kBrowserKey = u"Software\\Classes\\HtmlDefBrowser\\shell\\open\\command\\";
constexpr const char16* kProbeFileName = u"Temphtm";
constexpr int32 kTempPathSize = 260;

// Creates a new empty file "Temphtm-<process>-<n>.htm" in the temporary
// folder (CREATE_NEW: an existing name, or a link planted under it, is never
// opened) and leaves its path in path; false when none could be made.
bool makeProbeFile (char16 (&path)[kTempPathSize])
{
	DWORD length = GetTempPathW (kTempPathSize, asWCHAR (path));
	if (length == 0 || length >= static_cast<DWORD> (kTempPathSize))
		return false;
	static std::atomic<uint32> counter {0};
	for (int32 attempt = 0; attempt < 16; attempt++)
	{
		String name;
		name.printf (u"%s-%u-%u.htm", kProbeFileName, static_cast<uint32> (GetCurrentProcessId ()),
		             counter.fetch_add (1) ^ static_cast<uint32> (GetTickCount ()));
		size_t nameLength = static_cast<size_t> (name.length ());
		if (length + nameLength >= static_cast<size_t> (kTempPathSize))
			return false;
		std::char_traits<char16>::copy (path + length, name.text16 (), nameLength + 1);
		HANDLE file = CreateFileW (asWCHAR (path), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
		if (file != INVALID_HANDLE_VALUE)
		{
			CloseHandle (file);
			return true;
		}
		if (GetLastError () != ERROR_FILE_EXISTS && GetLastError () != ERROR_ALREADY_EXISTS)
			return false;
	}
	return false;
}

bool shellSucceeded (HINSTANCE answer)
{
	return reinterpret_cast<INT_PTR> (answer) > 32;
}

bool shellOpen (const char16* file, const char16* parameters)
{
	return shellSucceeded (ShellExecuteW (nullptr, asWCHAR (u"open"), asWCHAR (file), asWCHAR (parameters), nullptr, SW_SHOWNORMAL));
}

// The address as one command-line argument, quoted so that a program splits
// it back to exactly the address: backslashes before a quote are doubled and
// the quote escaped, so blanks, "&" or quotes in it never make a second
// argument. https://a/b c"d gives "https://a/b c\"d".
void quoteArgument (const char16* text, String& out)
{
	out.assign (u"\"");
	int32 backslashes = 0;
	for (const char16* c = text; *c; c++)
	{
		if (*c == u'\\')
		{
			backslashes++;
			continue;
		}
		if (*c == u'"')
			backslashes = backslashes * 2 + 1;
		for (; backslashes > 0; backslashes--)
			out.append (u"\\");
		char16 unit[2] = {*c, 0};
		out.append (unit);
	}
	// Backslashes before the closing quote are doubled too.
	for (backslashes *= 2; backslashes > 0; backslashes--)
		out.append (u"\\");
	out.append (u"\"");
}

FTranslatedString fileNotFoundText ("The file %s could not be found.\nYou may want to check your installation...");

OneTimeProcedure browserRelease (false, &GHTMLBrowser::destroyInstance, "GHTMLBrowser", 50);

} // namespace

GHTMLBrowser::GHTMLBrowser (int32 mode)
: mode (mode),
  urlHandler (nullptr)
{
	std::memset (programFolder, 0, sizeof (programFolder));
	String folder;
	getApplicationFolder ().getFullPath (folder);
	// A folder the code page cannot carry stays unnamed rather than turn into
	// another folder's name.
	if (folder.makeNarrowExact (CP_ACP) && folder.length () < kProgramFolderSize)
		std::strncpy (programFolder, folder.text8 (), kProgramFolderSize - 1);
	lookUpBrowser ();
}

GHTMLBrowser::GHTMLBrowser (const GHTMLBrowser& other)
: CmObject (),
  mode (other.mode),
  browser (other.browser.text16 ()),
  urlHandler (other.urlHandler)
{
	std::memcpy (programFolder, other.programFolder, sizeof (programFolder));
}

GHTMLBrowser::~GHTMLBrowser ()
{
	if (gMessenger)
		gMessenger->removePosted (this);
}

void GHTMLBrowser::lookUpBrowser ()
{
	switch (mode)
	{
		case kFileAssociation:
		{
			// The program the system would open an HTML file with: asked of a
			// throw-away file that exists only for the question. The folder
			// is shared with every user, so the name is new and only a file
			// made here is asked and removed, never one planted beforehand.
			char16 path[kTempPathSize];
			if (!makeProbeFile (path))
				return;
			char16 program[MAX_PATH] = {0};
			bool found = shellSucceeded (FindExecutableW (asWCHAR (path), nullptr, asWCHAR (program)));
			DeleteFileW (asWCHAR (path));
			if (found)
				browser.assign (program);
			return;
		}
		case kLauncherScript:
		case kShellOnly: return;
		default:
		{
			if (!gRegistry)
				return;
			FPath key (kBrowserKey, FPath::kFolder);
			String command;
			if (!gRegistry->getString (FRegistry::kLocalMachine, &key, command) || command.length () == 0)
				return;
			// The command ends in a placeholder for the address, such as ` %1`.
			int32 keep = command.length () >= 3 ? command.length () - 3 : command.length ();
			browser.assign (command.text16 (), keep);
			return;
		}
	}
}

int32 GHTMLBrowser::handleMessage (FMessage* message)
{
	if (!message)
		return 0;
	bool open = message->isMessage ("openURL");
	if (!open && !message->isMessage ("mailTo"))
		return 0;
	const char16* address = message->getString ("address");
	if (address && address[0])
	{
		if (open)
			openURL (address);
		else
			mailTo (address, nullptr, nullptr);
	}
	return 1;
}

GHTMLBrowser* GHTMLBrowser::clone ()
{
	return new (std::nothrow) GHTMLBrowser (*this);
}

bool GHTMLBrowser::openURL (const char16* url)
{
	if (!url)
		return false;
	if (urlHandler && urlHandler->openURL (url))
		return true;
	if (browser.length () > 0)
	{
		String argument;
		quoteArgument (url, argument);
		return shellOpen (browser.text16 (), argument.text16 ());
	}
	return shellOpen (url, nullptr);
}

bool GHTMLBrowser::mailTo (const char16* address, const char16* subject, const char16* body)
{
	String text;
	if (!address || ConstString (address).findNext (0, ConstString (u"mailto:")) < 0)
		text.assign (u"mailto:");
	if (address)
	{
		text.append (address);
		if (subject || body)
			text.append (u"?");
		if (subject)
			text.append (u"subject=").append (subject);
		if (body)
		{
			if (subject)
				text.append (u"&");
			text.append (u"body=").append (body);
		}
	}
	return shellOpen (text.text16 (), nullptr);
}

void GHTMLBrowser::postOpenURL (const char16* url)
{
	if (!gMessenger)
		return;
	FMessage* message = new (std::nothrow) FMessage ("openURL");
	if (!message)
		return;
	message->setString ("address", url);
	gMessenger->post (this, message, false);
}

void GHTMLBrowser::postMailTo (const char16* address)
{
	if (!gMessenger)
		return;
	FMessage* message = new (std::nothrow) FMessage ("mailTo");
	if (!message)
		return;
	message->setString ("address", address);
	gMessenger->post (this, message, false);
}

void GHTMLBrowser::buildCommand (const char16* url, String& command) const
{
	if (mode != kLauncherScript)
	{
		command.assign (url);
		return;
	}
	command.assign (programFolder);
	command.append ("/browser.sh netscape \"-no-about-splash -remote '");
	command.append (url);
	command.append ("'\" &");
}

bool GHTMLBrowser::openLocalFile (FNPath& file, const char16* anchor)
{
	char16 native[FNPath::kMaxPath];
	file.getNativePath (native);
	if (!nativeFileSystem || !nativeFileSystem->exists (&file))
	{
		String message;
		message.printf (fileNotFoundText.get (), native);
		UAlertController::showAlert (message.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
		return false;
	}
	String text;
	if (anchor)
		text.printf (u"file:///%s#%s", native, anchor);
	else
		text.assign (native);
	return shellOpen (text.text16 (), nullptr);
}

bool GHTMLBrowser::destroyInstance ()
{
	if (instance)
	{
		// Owned through the pointer alone, whatever its count says.
		delete instance;
		instance = nullptr;
	}
	return true;
}
