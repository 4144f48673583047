// The upload as a user meets it: the program started as a process with a
// request of one track (1 MB and 100 MB files) against the curl command line
// doing the same two requests on one connection (the token check, then the
// multipart POST with the parts the program sends for that request), both over
// HTTPS to the fixture server on 127.0.0.1, which reads and discards what it
// is sent. The request is in GuiMode, so no browser starts for the edit page.
// Wall-clock time of the whole process, each side started straight (no shell
// or env program in between, which only one side would pay for).

#include "benchpair.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const std::string kSource = TRACKLOFT_SOURCE_DIR;
const std::string kToken = "test-token-1";

// Starts a program straight, without a shell between (each side pays one
// exec, as a user's start does), its output dropped; its exit status, -1
// when it could not start. A null environment is this process's.
int runProcess (const std::vector<std::string>& arguments, const std::vector<std::string>* environment)
{
	std::vector<char*> argv;
	for (const std::string& a : arguments)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);
	std::vector<char*> envp;
	if (environment)
	{
		for (const std::string& e : *environment)
			envp.push_back (const_cast<char*> (e.c_str ()));
		envp.push_back (nullptr);
	}
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2 (&actions, 1, 2);
	pid_t pid = 0;
	int failed = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), environment ? envp.data () : environ);
	posix_spawn_file_actions_destroy (&actions);
	if (failed)
		return -1;
	int status = 0;
	if (waitpid (pid, &status, 0) != pid || !WIFEXITED (status))
		return -1;
	return WEXITSTATUS (status);
}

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
		// An environment of its own: no display, no settings of the caller.
		const char* path = std::getenv ("PATH");
		std::vector<std::string> environment {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/runtime",
		                                      "TMPDIR=" + folder + "/temp", std::string ("PATH=") + (path ? path : ""),
		                                      "BROWSER=true", "TRACKLOFT_SITE_HOST=127.0.0.1:" + port,
		                                      "TRACKLOFT_API_HOST=127.0.0.1:" + port};
		runProcess ({folder + "/program/trackloft", windows (request)}, &environment);
		// Sent and done: the program deletes the request file.
		return access (request.c_str (), F_OK) != 0;
	}

	// The curl command line: the token check, then the multipart POST with
	// the program's parts in its order (the request's defaults included).
	bool runCurl (const std::string& file)
	{
		std::string base = "https://127.0.0.1:" + port;
		std::string ca = folder + "/ca/ca.pem";
		std::vector<std::string> arguments {"curl", "--cacert", ca, "-s", "-f", "-o", "/dev/null",
		                                    base + "/me?oauth_token=" + kToken, "--next", "--cacert", ca,
		                                    "-s", "-f", "-o", "/dev/null"};
		for (const std::string& part :
		     {"track[asset_data]=@" + folder + "/media/" + file, "oauth_token=" + kToken,
		      std::string ("track[title]=Bench"), std::string ("track[license]=all-rights-reserved"),
		      std::string ("track[sharing]=private"), std::string ("track[commentable]=true"),
		      std::string ("track[streamable]=true"), std::string ("track[downloadable]=false")})
		{
			arguments.push_back ("-F");
			arguments.push_back (part);
		}
		arguments.push_back (base + "/tracks");
		return runProcess (arguments, nullptr) == 0;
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
