#pragma once
// The addresses the upload tool sent to the browser, recorded instead of
// opened: on the stand-in through its record of shell opens, on Windows
// through the handler of each application's browser opener.

#include "ptrackloftapplication.h"

#include "graphed/ghtmlbrowser.h"

#ifndef _WIN32
#include "winposix/testing.h"
#endif

#include <mutex>
#include <string>
#include <vector>

class OpenedPages: public IHTMLBrowserURLHandler
{
public:
	void start ()
	{
#ifndef _WIN32
		winposix::testing::interceptShellOpens (42);
#endif
	}
	void stop ()
	{
#ifndef _WIN32
		winposix::testing::stopInterceptingShellOpens ();
#endif
	}
	// Each application the test makes (its opener is its own).
	void watch (PTrackloftApplication* app)
	{
#ifdef _WIN32
		app->getBrowserOpener ()->setURLHandler (this);
#else
		(void)app;
#endif
	}

	std::vector<std::u16string> get ()
	{
#ifdef _WIN32
		std::lock_guard<std::mutex> hold (lock);
		return pages;
#else
		std::vector<std::u16string> out;
		// The browser program gets the address as its one argument; without
		// one the shell opens the address itself.
		for (auto& request : winposix::testing::shellOpenRequests ())
		{
			std::u16string address = request.parameters.empty () ? request.file : request.parameters;
			if (address.size () >= 2 && address.front () == u'"' && address.back () == u'"')
				address = address.substr (1, address.size () - 2);
			out.push_back (address);
		}
		return out;
#endif
	}

	// The upload thread opens edit pages too.
	bool openURL (const char16* url) override
	{
		std::lock_guard<std::mutex> hold (lock);
		pages.push_back (url);
		return true;
	}

private:
	std::mutex lock;
	std::vector<std::u16string> pages;
};
