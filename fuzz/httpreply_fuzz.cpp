// Serves arbitrary bytes as the reply of an HTTP server on 127.0.0.1 and lets
// the "http" handler read them (status line, headers, proxy challenges).
// Replies that would ask the user for credentials or send the client to
// another address are skipped: the one waits for a dialog, the other may
// leave the machine.

#include "base/fonetime.h"
#include "base/fstream.h"
#include "net/furl.h"
#include "net/furlhandler.h"
#include "net/nsocket.h"
#include "net/nstream.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

namespace {

struct ReplyServer
{
	NServer* server = new NServer (0, 6);
	uint16 port = 0;
	std::string reply;
	std::atomic<bool> stopping {false};
	std::thread thread;

	ReplyServer ()
	{
		if (server->listen (5))
			port = server->getPort ();
		thread = std::thread ([this] {
			while (!stopping.load ())
			{
				NStream* client = server->accept ();
				if (!client)
					break;
				// The request head, then the reply, then the end of the connection.
				String line;
				while (client->readLine (line) > 0)
				{
				}
				client->writeRaw (reply.data (), static_cast<int64> (reply.size ()));
				client->close ();
				client->release ();
			}
		});
	}
};

ReplyServer& replyServer ()
{
	static ReplyServer* server = [] {
		OneTimeProcedure::runStartup (50);
		return new ReplyServer;
	}();
	return *server;
}

bool containsWithoutCase (const std::string& text, const std::string& part)
{
	auto lower = [] (std::string s) {
		for (char& c : s)
			if (c >= 'A' && c <= 'Z')
				c = static_cast<char> (c - 'A' + 'a');
		return s;
	};
	return lower (text).find (lower (part)) != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
	std::string reply (reinterpret_cast<const char*> (data), size);
	std::string firstLine = reply.substr (0, reply.find ('\n'));
	if (firstLine.find ("401") != std::string::npos || containsWithoutCase (reply, "location"))
		return 0;

	ReplyServer& server = replyServer ();
	if (!server.port)
		return 0;
	server.reply = reply;  // the server thread waits in accept until the request below

	std::string text = "http://127.0.0.1:" + std::to_string (server.port) + "/fuzz";
	std::u16string wide (text.begin (), text.end ());
	FUrl url (wide.c_str ());
	FUrlHandler* handler = url.getHandler ();
	if (handler && handler->open ())
	{
		char buffer[256];
		while (handler->getStream () && handler->getStream ()->readRaw (buffer, sizeof (buffer)) > 0)
		{
		}
		handler->getContentLength ();
		handler->close ();
	}
	return 0;
}
