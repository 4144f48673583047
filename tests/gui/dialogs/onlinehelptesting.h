#pragma once
// Online help under test: a program folder of its own in a temporary folder
// (with "Help" and "documentation" below it), a private world with its own
// registry (IsolatedWorld) and an application controller, a recording HTML
// Help module in place of hhctrl.ocx, shell opens recorded, the language
// chosen by code, and alerts answered and noted.

#include "gui/app/languagetable.h"
#include "gui/dialogs/alertrecorder.h"
#include "gui/dialogs/dialogtesting.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/os/win/languagesettings.h"
#include "storage/fnpath.h"

#include <windows.h>
#include <htmlhelp.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <stdlib.h>

namespace onlinehelp_test {

struct HtmlHelpCall
{
	HWND window;
	std::u16string file;
	UINT command;
	DWORD_PTR data;
};

inline std::vector<HtmlHelpCall>& htmlHelpCalls ()
{
	static std::vector<HtmlHelpCall> calls;
	return calls;
}

// The module's HtmlHelpW: notes each call.
inline HWND recordHtmlHelp (HWND window, LPCWSTR file, UINT command, DWORD_PTR data)
{
	htmlHelpCalls ().push_back ({window, file ? file : u"", command, data});
	return nullptr;
}

class HelpWorld: public ::testing::Test, public IsolatedWorld
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/trackloft-help-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		std::filesystem::create_directories (root + "/program/Help");
		std::filesystem::create_directories (root + "/program/documentation");
		MsWindow::setMaker (nullptr);
		UScheme* scheme = new UScheme;
		scheme->loadDefaultFonts ();
		UScheme::setMainScheme (scheme);
		UScheme::setDialogScheme (scheme);
		scheme->release ();
		recorder->install ();
		savedProgramFolder = getApplicationFolder ();
		getApplicationFolder () = FNPath (win ("program").c_str (), FPath::kFolder);
		winposix::testing::addModuleExport ("hhctrl.ocx", "HtmlHelpW", 15,
		                                    reinterpret_cast<void (*) ()> (&recordHtmlHelp));
		winposix::testing::setModuleAvailable ("hhctrl.ocx", true);
		UOnlineHelp::terminate ();
		UOnlineHelp::forgetHtmlHelp ();
		htmlHelpCalls ().clear ();
		savedLanguage = LanguageSettings::instance ()->getUILanguageIndex ();
		setLanguage ("us");
		winposix::testing::interceptShellOpens ();
	}
	void TearDown () override
	{
		UOnlineHelp::terminate ();
		UOnlineHelp::forgetHtmlHelp ();
		recorder->uninstall ();
		recorder->release ();
		if (gDesktop)
			gDesktop->clearFocus ();
		UScheme::setCurrentOverride (nullptr);
		UScheme::setDialogScheme (nullptr);
		UScheme::setMainScheme (nullptr);
		winposix::testing::stopInterceptingShellOpens ();
		LanguageSettings::instance ()->setUILanguageIndex (savedLanguage);
		getApplicationFolder () = savedProgramFolder;
		std::filesystem::remove_all (root);
	}

	static void setLanguage (const char* code)
	{
		LanguageSettings::instance ()->setUILanguageIndex (findLanguageByCode (code));
	}
	// The Windows text of a path below the temporary folder.
	std::u16string win (const std::string& relative) const
	{
		std::u16string text = u"Z:";
		for (char c : root + "/" + relative)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}
	void writeFile (const std::string& relative, const std::string& bytes) const
	{
		std::filesystem::create_directories (std::filesystem::path (root + "/" + relative).parent_path ());
		std::ofstream out (root + "/" + relative, std::ios::binary);
		out << bytes;
	}
	// Writes the help map and reads it.
	bool initializeWith (const std::string& map)
	{
		writeFile ("program/Help/help map.txt", map);
		return UOnlineHelp::initialize ();
	}
	// The calls that show something (not those that start or end HTML Help).
	static std::vector<HtmlHelpCall> shown ()
	{
		std::vector<HtmlHelpCall> found;
		for (const HtmlHelpCall& call : htmlHelpCalls ())
			if (call.command != HH_INITIALIZE && call.command != HH_UNINITIALIZE)
				found.push_back (call);
		return found;
	}
	// The file text of HTML Help topic: the manual in "Help" and the topic.
	std::u16string topic (const std::string& manual, const std::u16string& name) const
	{
		return win ("program/Help/" + manual + ".chm") + u"::" + name;
	}
	const std::vector<std::u16string>& alertsShown () const { return recorder->shown; }
	void clearAlerts () { recorder->shown.clear (); }

	std::string root;
	int32 savedLanguage = 0;
	FNPath savedProgramFolder {FPath::kFolder};
	DialogController application;
	AlertRecorder* recorder = new AlertRecorder;
};

} // namespace onlinehelp_test
