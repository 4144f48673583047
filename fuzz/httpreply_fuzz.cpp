// Serves arbitrary bytes as the replies of an HTTP server on 127.0.0.1 and
// lets the "http" handler read them (status line, headers, redirects, server
// and proxy challenges). The input holds the replies to the handler's
// requests in turn, separated by "\n--next--\n"; past the last one the server
// closes the connection without a word. The server is the handler's proxy,
// so that a redirect to any address still reaches it and never leaves the
// machine. The user's answer to a credential request is scripted: the user
// "fuzz", password "pass", accepted when the input's first byte is even.

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fonetime.h"
#include "base/fstream.h"
#include "base/fthread.h"
#include "net/furl.h"
#include "net/furlhttphandler.h"
#include "net/nsocket.h"
#include "net/nstream.h"
#include "storage/fdefaultpool.h"
#include "storage/fdefaults.h"

#include <windows.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const std::string kSeparator = "\n--next--\n";
constexpr size_t kMaxReplies = 12;

struct ReplyServer
{
	NServer* server = new NServer (0, 6);
	uint16 port = 0;
	std::mutex lock;
	std::vector<std::string> replies;  // still to be served, in order
	std::thread thread;

	ReplyServer ()
	{
		if (server->listen (5))
			port = server->getPort ();
		thread = std::thread ([this] {
			for (;;)
			{
				NStream* client = server->accept ();
				if (!client)
					break;
				// The request head, then the next reply, then the end of the connection.
				String line;
				while (client->readLine (line) > 0)
				{
				}
				std::string reply;
				{
					std::lock_guard<std::mutex> guard (lock);
					if (!replies.empty ())
					{
						reply = replies.front ();
						replies.erase (replies.begin ());
					}
				}
				client->writeRaw (reply.data (), static_cast<int64> (reply.size ()));
				client->close ();
				client->release ();
			}
		});
	}

	void script (std::vector<std::string> next)
	{
		std::lock_guard<std::mutex> guard (lock);
		replies = std::move (next);
	}
};

// The GUI thread's part: works off the process messenger's queue, which
// carries the handler's credential requests.
struct MessagePump
{
	std::thread thread;

	MessagePump ()
	{
		thread = std::thread ([] {
			for (;;)
			{
				if (gMessenger)
					gMessenger->deliver ();
				FThread::sleep (1);
			}
		});
	}
};

// The "http" handler with the user's answer to a credential request scripted.
class ScriptedHandler: public FUrlHttpHandler
{
public:
	ScriptedHandler (FUrl* url, bool accept) : FUrlHttpHandler (url), accept (accept) {}

	int32 handleMessage (FMessage* message) override
	{
		if (!message || !message->isMessage ("authenticate WWW"))
			return 0;
		if (accept)
		{
			user.assign (u"fuzz");
			password.assign (u"pass");
		}
		credentialsAccepted = accept;
		SetEvent (credentialsEvent);
		return 1;
	}

private:
	bool accept;
};

struct World
{
	ReplyServer* server;
	MessagePump* pump;
};

World& world ()
{
	static World* made = [] {
		OneTimeProcedure::runStartup (50);
		auto* server = new ReplyServer;
		if (FDefaultPool* pool = FDefaultPool::instance ())
			if (FDefaults* group = pool->getDefaults ("HttpHandlerDefaults", 0, true))
			{
				group->setInt ("Use Proxy", 1);
				group->setString ("Proxy Host", u"127.0.0.1");
				group->setInt ("Proxy Port", server->port);
				group->setString ("Proxy User", u"proxy");
				group->setString ("Proxy Passwd", u"word");
			}
		return new World {server, new MessagePump};
	}();
	return *made;
}

std::vector<std::string> splitReplies (const std::string& input)
{
	std::vector<std::string> replies;
	size_t start = 0;
	while (replies.size () < kMaxReplies)
	{
		size_t end = input.find (kSeparator, start);
		replies.push_back (input.substr (start, end == std::string::npos ? std::string::npos : end - start));
		if (end == std::string::npos)
			break;
		start = end + kSeparator.size ();
	}
	return replies;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	World& here = world ();
	if (!here.server->port)
		return 0;
	std::string input (reinterpret_cast<const char*> (data), size);
	here.server->script (splitReplies (input));

	FUrl url (u"http://origin.test/fuzz");
	auto* handler = new ScriptedHandler (&url, size > 0 && data[0] % 2 == 0);
	if (handler->open ())
	{
		char buffer[256];
		while (handler->getStream () && handler->getStream ()->readRaw (buffer, sizeof (buffer)) > 0)
		{
		}
		handler->getContentLength ();
		handler->close ();
	}
	handler->release ();
	return 0;
}
