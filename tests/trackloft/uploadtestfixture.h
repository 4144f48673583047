#pragma once
// A private world for the upload tests: the application object, a program
// folder whose cacert.pem holds the test authority, the SoundCloud stand-in
// as the API host, a host entry with a stored token, and audio and artwork
// files in a temporary folder.

#include "ptrackloftapplication.h"
#include "testserver.h"
#include "uploadrequest.h"
#include "uploadthread.h"
#include "zlmrapplication.h"

#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "gui/app/appfixture.h"
#include "gui/dialogs/alertrecorder.h"
#include "net/base64.h"
#include "storage/fnpath.h"

#include "openedpages.h"

#include <chrono>
#include <functional>
#include <thread>

class UploadTest: public PrivateWorldTest
{
protected:
	static void SetUpTestSuite () { uploadtest::SuiteAuthority::make (); }
	static void TearDownTestSuite () { uploadtest::SuiteAuthority::remove (); }

	void SetUp () override
	{
		PrivateWorldTest::SetUp ();
		ASSERT_TRUE (uploadtest::SuiteAuthority::made ()) << "the openssl command made no test CA";
		std::filesystem::create_directories (base + "/program");
		std::filesystem::create_directories (base + "/media");
		std::filesystem::copy_file (authority ().path ("ca.pem"), base + "/program/cacert.pem");
		getApplicationFolder () = FNPath (win (base + "/program").c_str (), FPath::kFolder);
		ASSERT_TRUE (server.start (base, &authority ()));
		setenv ("TRACKLOFT_API_HOST", server.hostAndPort ().c_str (), 1);
		pages.start ();
		PTrackloftApplication::editPageOpenAllowed = true;
		PTrackloftApplication::areYouSureAsked = false;

		newApplication ();
	}

	// A fresh application object (the one before is stopped and released),
	// with the program folder and the first host's stored token.
	void newApplication ()
	{
		if (app)
		{
			app->stopUploadThread ();
			alerts->uninstall ();
			endApplication ();  // puts back the messenger the application's end cleared
		}
		app = new PTrackloftApplication;
		application = app;
		pages.watch (app);
		app->setCollectWarnings (true);
		// The collected texts are shown in an alert box: answered with OK.
		alerts->install ();
		getApplicationFolder () = FNPath (win (base + "/program").c_str (), FPath::kFolder);
		host = app->hosts.getCount () > 0 ? static_cast<ZlmrApplication*> (app->hosts.at (0)) : nullptr;
		ASSERT_NE (host, nullptr);
		String token ("test-token-1");
		base64Encode (token);
		host->accessToken.assign (token);
		PTrackloftApplication::areYouSureAsked = false;
	}

	void TearDown () override
	{
		if (app)
			app->stopUploadThread ();
		if (gMessenger)
			alerts->uninstall ();
		alerts->release ();
		PTrackloftApplication::setAlertFunction (nullptr);
		pages.stop ();
		unsetenv ("TRACKLOFT_API_HOST");
		getApplicationFolder () = FNPath (FPath::kFolder);
		server.stop ();
		app = nullptr;
		PrivateWorldTest::TearDown ();
	}

	static std::u16string win (const std::string& hostPath)
	{
		std::u16string text = u"Z:";
		for (char c : hostPath)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}

	// A file of the given size in the media folder; its path in system form.
	std::u16string makeFile (const std::string& name, size_t size)
	{
		std::ofstream (base + "/media/" + name, std::ios::binary) << std::string (size, 'x');
		return win (base + "/media/" + name);
	}

	// A queued-ready request for an audio file (made when size is not 0).
	UploadRequest* makeRequest (const std::string& audioName, size_t size = 1000)
	{
		auto* request = new UploadRequest;
		std::u16string path = size ? makeFile (audioName, size) : win (base + "/media/" + audioName);
		request->audioFile = FNPath (path.c_str (), FPath::kFile);
		request->host = host;
		return request;
	}

	void queue (UploadRequest* request)
	{
		app->queueRequest (request);
		request->release ();
	}

	// Delivers posted messages as the GUI thread does until the condition
	// holds; false when it never did (bounded, so a fault fails the test).
	bool pumpUntil (const std::function<bool ()>& condition, bool deliver = true)
	{
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (60);
		while (std::chrono::steady_clock::now () < until)
		{
			if (deliver && gMessenger)
				gMessenger->deliver ();
			if (condition ())
				return true;
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		}
		return false;
	}

	// Waits until the run has ended and its thread returned. What it posted
	// stays undelivered: these tests look at the worker alone.
	bool waitForRunEnd ()
	{
		bool ended = pumpUntil ([&] { return !app->isUploadRunning (); }, false);
		if (app->uploadThread)
			app->uploadThread->waitForEnd (0xFFFFFFFF);
		return ended;
	}

	static std::vector<std::string> texts (PTrackloftApplication* app, CmArray& list)
	{
		FGuard guard (app->messageLock);
		std::vector<std::string> out;
		for (int32 i = 0; i < list.getCount (); i++)
		{
			String text (*static_cast<CmString*> (list.at (i)));
			text.makeNarrow (65001);
			out.push_back (text.text8 ());
		}
		return out;
	}
	std::vector<std::string> warnings () { return texts (app, app->errorMessages); }
	std::vector<std::string> notes () { return texts (app, app->noteMessages); }

	std::string endText ()
	{
		FGuard guard (app->messageLock);
		String text (app->endText);
		text.makeNarrow (65001);
		return text.text8 ();
	}

	int32 count (CmArray& list)
	{
		FGuard guard (app->queueLock);
		return list.getCount ();
	}

	std::vector<std::u16string> openedPages () { return pages.get (); }

	static uploadtest::TestAuthority& authority () { return uploadtest::SuiteAuthority::get (); }

	uploadtest::SoundCloudServer server;
	PTrackloftApplication* app = nullptr;
	AlertRecorder* alerts = new AlertRecorder;
	ZlmrApplication* host = nullptr;
	OpenedPages pages;
};
