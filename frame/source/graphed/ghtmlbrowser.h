#pragma once
// GHTMLBrowser: hands web and mail addresses to the user's browser and mail
// program through the shell. A reference-counted object; its fields are
// settled at construction (only the URL handler may change later), so
// openURL and mailTo may be called from any thread. The process-wide instance
// is reached through one global pointer; an exit procedure destroys it.

#include "base/fstring.h"
#include "collect/cmobject.h"

class FMessage;
class FNPath;
class String;

// An object that may take over the opening of addresses.
class IHTMLBrowserURLHandler
{
public:
	virtual ~IHTMLBrowserURLHandler () = default;
	// True when it has opened the address itself.
	virtual bool openURL (const char16* url) = 0;
};

class GHTMLBrowser: public CmObject
{
public:
	DECLARE_CMCLASS (GHTMLBrowser, CmObject)

	// How the browser program is looked up at construction.
	enum Mode : int32
	{
		kRegistry = 0,         // the registry's default HTML browser command
		kFileAssociation = 1,  // the program that opens ".htm" files
		kLauncherScript = 2,   // the program folder's browser.sh (buildCommand)
		kShellOnly = 3         // the shell opens addresses itself
	};

	static constexpr int32 kProgramFolderSize = 2048;

	explicit GHTMLBrowser (int32 mode);
	GHTMLBrowser (const GHTMLBrowser& other);
	// Posted messages still queued for this object are dropped unopened.
	~GHTMLBrowser () override;

	GHTMLBrowser& operator= (const GHTMLBrowser&) = delete;

	// CmObject: "openURL" and "mailTo" with the text attribute "address" open
	// it (nothing for a missing or empty one) and answer 1; others answer 0.
	int32 handleMessage (FMessage* message) override;
	// The handler pointer is copied; no reference is taken.
	GHTMLBrowser* clone () override;

	// Null removes the handler. Neither owned nor counted.
	void setURLHandler (IHTMLBrowserURLHandler* handler) { urlHandler = handler; }
	IHTMLBrowserURLHandler* getURLHandler () const { return urlHandler; }

	// The handler first; then the browser program with the address as its one
	// argument, or, without a browser program, the address itself. True when
	// the handler or the shell took it; no second attempt, nothing shown.
	bool openURL (const char16* url);
	// "mailto:" (unless the address holds it), the address and, when given,
	// "?subject=..." and "body=..." joined by "&"; nothing escaped. Subject and
	// body may be null.
	bool mailTo (const char16* address, const char16* subject, const char16* body);
	// The same on a later turn of the GUI thread, through the global messenger.
	void postOpenURL (const char16* url);
	void postMailTo (const char16* address);
	// Mode 2: the launcher script command for the address; otherwise the
	// address alone.
	void buildCommand (const char16* url, String& command) const;

	// Opens a local document (with "#anchor" when one is given) in the browser;
	// a missing file is reported in an alert and answers false.
	static bool openLocalFile (FNPath& file, const char16* anchor);

	int32 getMode () const { return mode; }
	const FString& getBrowser () const { return browser; }
	const char8* getProgramFolder () const { return programFolder; }

	// The process-wide browser, owned through this pointer; null while there
	// is none.
	static GHTMLBrowser* instance;

	// Destroys the process-wide browser, if any, and clears the pointer;
	// answers true. Runs among the exit procedures.
	static bool destroyInstance ();

private:
	void lookUpBrowser ();

	int32 mode;
	char8 programFolder[kProgramFolderSize];
	FString browser;
	IHTMLBrowserURLHandler* urlHandler;
};
