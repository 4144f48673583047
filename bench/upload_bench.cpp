// The upload as a user meets it: the program started as a process with a
// request of one track (1 MB and 100 MB files) against the curl command line
// doing the same two requests on one connection (the token check, then the
// multipart POST with the parts the program sends for that request), both over
// HTTPS to the fixture server on 127.0.0.1, which reads and discards what it
// is sent. The request is in GuiMode, so no browser starts for the edit page.
// Wall-clock time of the whole process.

#include "benchpair.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

const std::string kSource = TRACKLOFT_SOURCE_DIR;
const std::string kToken = "test-token-1";

std::string windows (const std::string& path)
{
	std::string text = "Z:" + path;
	for (char& c : text)
		if (c == '/')
			c = '\\';
	return text;
}

// The world, the server and the stored token, made once for the run.
class UploadWorld
{
public:
	static UploadWorld& instance ()
	{
		static UploadWorld world;
		return world;
	}

	bool ready () const { return !problem.empty () ? false : true; }
	const std::string& getProblem () const { return problem; }

	// The program's whole run with a request of the file.
	bool runProgram (const std::string& file)
	{
		std::string request = folder + "/media/request.xml";
		std::ofstream (request) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		                           "<AudioExportDescription version=\"1.0\">"
		                           "<Application><ProductFamily>Meridel</ProductFamily></Application>"
		                           "<Configuration><GuiMode>true</GuiMode>"
		                           "<Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		                           "</Configuration><Track><Path>"
		                        << windows (folder + "/media/" + file)
		                        << "</Path><MediaTrackTitle>Bench</MediaTrackTitle></Track>"
		                           "</AudioExportDescription>\n";
		std::string command = "env -i HOME='" + folder + "/home' XDG_RUNTIME_DIR='" + folder +
		                      "/runtime' TMPDIR='" + folder + "/temp' PATH=\"$PATH\" BROWSER=true" +
		                      " TRACKLOFT_SITE_HOST=127.0.0.1:" + port + " TRACKLOFT_API_HOST=127.0.0.1:" + port +
		                      " '" + folder + "/program/trackloft' '" + windows (request) + "' >/dev/null 2>&1";
		std::system (command.c_str ());
		// Sent and done: the program deletes the request file.
		return access (request.c_str (), F_OK) != 0;
	}

	// The curl command line: the token check, then the multipart POST with
	// the program's parts in its order (the request's defaults included).
	bool runCurl (const std::string& file)
	{
		std::string base = "https://127.0.0.1:" + port;
		std::string ca = " --cacert '" + folder + "/ca/ca.pem' -s -f -o /dev/null ";
		std::string command = "curl" + ca + "'" + base + "/me?oauth_token=" + kToken + "' --next" + ca +
		                      "-F 'track[asset_data]=@" + folder + "/media/" + file + "' -F 'oauth_token=" + kToken +
		                      "' -F 'track[title]=Bench' -F 'track[license]=all-rights-reserved'"
		                      " -F 'track[sharing]=private' -F 'track[commentable]=true'"
		                      " -F 'track[streamable]=true' -F 'track[downloadable]=false' '" +
		                      base + "/tracks'";
		return std::system (command.c_str ()) == 0;
	}

private:
	UploadWorld ()
	{
		char pattern[] = "/tmp/trackloft-bench-XXXXXX";
		if (!mkdtemp (pattern))
		{
			problem = "no temporary folder";
			return;
		}
		folder = pattern;
		std::string script = kSource + "/bench/uploadworld.sh";
		if (std::system (("bash '" + script + "' '" + folder + "' ca >/dev/null 2>&1").c_str ()) != 0)
		{
			problem = "no certificate authority (openssl)";
			return;
		}
		std::string portFile = folder + "/port.txt";
		std::string command = "exec python3 '" + kSource + "/tests/fixtures/soundcloudserver.py' --tls '" + folder +
		                      "/ca/server.pem' '" + folder + "/ca/server.key' --discard --token " + kToken + " >'" +
		                      portFile + "'";
		server = popen (command.c_str (), "w");
		for (int i = 0; i < 200 && port.empty (); i++)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			std::ifstream in (portFile);
			std::string word;
			if (in >> word >> port && word != "PORT")
				port.clear ();
		}
		if (port.empty ())
		{
			problem = "the fixture server did not start";
			return;
		}
		const char* build = std::getenv ("TRACKLOFT_BUILD");
		std::string program = std::string (build ? build : "..") + "/trackloft/trackloft";
		if (std::system (("bash '" + script + "' '" + folder + "' '" + program + "' " + port + " >&2").c_str ()) != 0)
			problem = "the program did not log in";
	}

	~UploadWorld ()
	{
		if (server)
			pclose (server);  // its standard input closes: the server ends
		if (!folder.empty ())
			std::system (("rm -rf '" + folder + "'").c_str ());
	}

	std::string folder;
	std::string port;
	std::string problem;
	FILE* server = nullptr;
};

void program (benchmark::State& state, const std::string& file)
{
	UploadWorld& world = UploadWorld::instance ();
	if (!world.ready ())
	{
		state.SkipWithError (world.getProblem ().c_str ());
		return;
	}
	for (auto _ : state)
		if (!world.runProgram (file))
			state.SkipWithError ("the program did not finish the upload");
}

void curl (benchmark::State& state, const std::string& file)
{
	UploadWorld& world = UploadWorld::instance ();
	if (!world.ready ())
	{
		state.SkipWithError (world.getProblem ().c_str ());
		return;
	}
	for (auto _ : state)
		if (!world.runCurl (file))
			state.SkipWithError ("curl failed");
}

void registerAll ()
{
	using namespace std::placeholders;
	bench::registerPair ("upload process vs curl --next (bytes)", 1000000, std::bind (program, _1, "1MB.wav"),
	                     std::bind (curl, _1, "1MB.wav"), 3, true);
	bench::registerPair ("upload process vs curl --next (bytes)", 100000000, std::bind (program, _1, "100MB.wav"),
	                     std::bind (curl, _1, "100MB.wav"), 3, true);
}

bench::Registrar registrar (registerAll);

} // namespace
