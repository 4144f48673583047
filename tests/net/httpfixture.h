#pragma once
// What the HTTP client tests share: the fixture server (tests/fixtures/
// httpserver.py, a real HTTP server on 127.0.0.1 at a port the system
// chose), a test certificate authority made with the openssl command, a
// private program folder, and the settings group of the client.

#include "base/fmessenger.h"
#include "net/furlhttphandler.h"
#include "fixtureprocess.h"
#include "testcertificates.h"
#include "nettest.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace httptest {

using ::TestCertificates;

inline std::string fixturesFolder ()
{
	const char* folder = std::getenv ("TRACKLOFT_FIXTURES");
	return folder ? folder : TRACKLOFT_FIXTURES_DIR;
}

// One run of the fixture server; ended (by its id) when this goes.
class FixtureServer
{
public:
	FixtureServer () = default;
	FixtureServer (const FixtureServer&) = delete;
	~FixtureServer () { stop (); }

	// The server's options; false when it did not report a port.
	bool start (const std::vector<std::string>& options, const std::string& logFile)
	{
		log = logFile;
		std::vector<std::string> words = {fixturesFolder () + "/httpserver.py", "--log", log};
		words.insert (words.end (), options.begin (), options.end ());
		port = static_cast<uint16> (startFixtureServer (words, pid, toServer));
		return port != 0;
	}

	void stop () { stopFixtureServer (pid, toServer); }

	// The request heads the server received, in order.
	std::vector<std::string> requests () const
	{
		std::ifstream in (log, std::ios::binary);
		std::string all ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char> ());
		std::vector<std::string> heads;
		size_t start = 0;
		for (size_t end; (end = all.find ("----\n", start)) != std::string::npos; start = end + 5)
			heads.push_back (all.substr (start, end - start));
		return heads;
	}

	uint16 port = 0;

private:
	pid_t pid = -1;
	int toServer = -1;
	std::string log;
};

// A private program folder (where "cacert.pem" is looked for), the client's
// settings group cleared after each test, and the fixture servers.
struct HttpTest: ::testing::Test
{
	std::string root;

	void SetUp () override
	{
		nettest::startUp ();
		char pattern[] = "/tmp/trackloft-http-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		std::filesystem::create_directories (root + "/program");
		getApplicationFolder () = FNPath (win (root + "/program").c_str (), FPath::kFolder);
	}
	void TearDown () override
	{
		FDefaultPool::instance ()->removeDefaults ("HttpHandlerDefaults", 0);
		getApplicationFolder () = FNPath (FPath::kFolder);
		if (gMessenger)
			gMessenger->deliver ();  // nothing may stay queued for a handler that is gone
		std::error_code ignored;
		std::filesystem::remove_all (root, ignored);
	}

	static std::u16string win (const std::string& hostPath)
	{
		std::u16string text = u"Z:";
		for (char c : hostPath)
			text += c == '/' ? u'\\' : static_cast<char16_t> (static_cast<unsigned char> (c));
		return text;
	}

	bool startServer (FixtureServer& server, const std::string& name, std::vector<std::string> options = {})
	{
		return server.start (options, root + "/" + name + ".log");
	}

	FDefaults& settings ()
	{
		return *FDefaultPool::instance ()->getDefaults ("HttpHandlerDefaults", 0, true);
	}

	void useProxy (uint16 port)
	{
		settings ().setInt ("Use Proxy", 1);
		settings ().setString ("Proxy Host", u"127.0.0.1");
		settings ().setInt ("Proxy Port", port);
	}

	void trust (const std::string& pemFile)
	{
		std::filesystem::copy_file (pemFile, root + "/program/cacert.pem",
		                            std::filesystem::copy_options::overwrite_existing);
	}

	static std::u16string address (const char* protocol, const char* host, uint16 port, const char* file)
	{
		std::string text = std::string (protocol) + "://" + host + ":" + std::to_string (port) + file;
		return std::u16string (text.begin (), text.end ());
	}

	static std::string readBody (FUrlHandler* handler)
	{
		std::string bytes;
		FStream* stream = handler ? handler->getStream () : nullptr;
		if (!stream)
			return bytes;
		char buffer[512];
		int64 n = 0;
		while ((n = stream->readRaw (buffer, sizeof (buffer))) > 0)
			bytes.append (buffer, static_cast<size_t> (n));
		return bytes;
	}

	// Runs open on a worker thread while this thread delivers the messenger's
	// messages, as the GUI thread does.
	static bool openOffTheMessengerThread (FUrlHandler* handler)
	{
		std::atomic<int> result {-1};
		std::thread worker ([&] { result = handler->open () ? 1 : 0; });
		auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
		while (result.load () < 0 && std::chrono::steady_clock::now () < until)
		{
			gMessenger->deliver ();
			std::this_thread::sleep_for (std::chrono::milliseconds (2));
		}
		if (result.load () < 0)
			handler->abort ();  // a hung request fails the test instead of the run
		worker.join ();
		return result.load () == 1;
	}
};

} // namespace httptest
