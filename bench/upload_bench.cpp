// The upload as a user meets it: the program started as a process with a
// request of one track (1 MB and 100 MB files) against the curl command line
// doing the same two requests on one connection (the token check, then the
// multipart POST with the parts the program sends for that request), both over
// HTTPS to the fixture server on 127.0.0.1, which reads and discards what it
// is sent. The request is in GuiMode, so no browser starts for the edit page.
// Both sides get the same environment (curl -q reads no .curlrc), are started
// straight (no shell or env program in between) and take turns, the side that
// goes first alternating; each row is the median of their runs with the
// spread. One row shows the program's progress window on an Xvfb display as a
// user sees it, another runs it headless.
//
// Under Wine (when scripts/bench finds the Windows build): the Windows
// program with its window on the Xvfb display against a client of the same
// libcurl built for Windows (bench/uploadclient.cpp) posting the same form, a
// figure of what a Windows user meets, the Wine session kept up between runs.
// Two more rows split those times along the file's size: the fixed cost (the
// time at 0 bytes on the line through the 1 MB and 100 MB medians) and the time
// per MB past it.
//
// Start-up: the time from the start of the program with the 100 MB request to
// its first window's pixels put on the Xvfb display, against a minimal program on
// the same stand-in that opens one window (firstwindow), seen through the X
// server's RECORD extension; under Wine the same with the Windows builds of both.
//
// Each upload row also gives each side's CPU time and peak resident memory
// (the rusage of wait4), and the program's phases: the moments it stamps
// into the file that TRACKLOFT_PHASES names, as the median time from its
// start, "reaped" being the moment its end was seen.

#include "benchpair.h"

#include "xvfbserver.h"

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kSource = TRACKLOFT_SOURCE_DIR;
const std::string kToken = "test-token-1";

// Starts a program straight, without a shell between (each side pays one
// exec, as a user's start does), its output dropped; its process, or -1.
pid_t startProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
	std::vector<char*> argv;
	for (const std::string& a : arguments)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);
	std::vector<char*> envp;
	for (const std::string& e : environment)
		envp.push_back (const_cast<char*> (e.c_str ()));
	envp.push_back (nullptr);
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init (&actions);
	posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
	posix_spawn_file_actions_adddup2 (&actions, 1, 2);
	pid_t pid = 0;
	int failed = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), envp.data ());
	posix_spawn_file_actions_destroy (&actions);
	return failed ? -1 : pid;
}

// One run of one side: seconds (negative when it failed), and where known
// its CPU seconds, its peak resident bytes and the program's phases
// (seconds from the start).
struct Sample
{
	double seconds = -1;
	double cpu = -1;
	double peak = -1;
	std::vector<std::pair<std::string, double>> phases;
};

// A run of which only the time is known.
Sample timeOnly (double seconds)
{
	Sample sample;
	sample.seconds = seconds;
	return sample;
}

// The exit status of a started process; -1 when it did not start or end.
// With a sample, its CPU time and peak memory go into it.
int finishProcess (pid_t pid, Sample* sample = nullptr)
{
	if (pid <= 0)
		return -1;
	int status = 0;
	rusage usage {};
	if (wait4 (pid, &status, 0, &usage) != pid || !WIFEXITED (status))
		return -1;
	if (sample)
	{
		sample->cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
		              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
		sample->peak = usage.ru_maxrss * 1024.0;  // kB on Linux
	}
	return WEXITSTATUS (status);
}

// Starts a program as the user uid (the caller's when -1) straight through
// fork and exec, its input and output on /dev/null; its process, or -1.
pid_t startAs (const std::vector<std::string>& arguments, const std::vector<std::string>& environment, uid_t uid,
               gid_t gid)
{
	std::vector<char*> argv;
	for (const std::string& a : arguments)
		argv.push_back (const_cast<char*> (a.c_str ()));
	argv.push_back (nullptr);
	std::vector<char*> envp;
	for (const std::string& e : environment)
		envp.push_back (const_cast<char*> (e.c_str ()));
	envp.push_back (nullptr);
	pid_t pid = fork ();
	if (pid != 0)
		return pid;
	int null = open ("/dev/null", O_RDWR);
	dup2 (null, 0);
	dup2 (null, 1);
	dup2 (null, 2);
	if (uid != static_cast<uid_t> (-1) && (setgroups (0, nullptr) != 0 || setgid (gid) != 0 || setuid (uid) != 0))
		_exit (127);
	execvpe (argv[0], argv.data (), envp.data ());
	_exit (127);
}

// The exit status of a started process, killed after limit seconds; -1 when
// it did not start or end by itself.
int finishWithin (pid_t pid, double limit)
{
	if (pid <= 0)
		return -1;
	auto until = std::chrono::steady_clock::now () + std::chrono::duration<double> (limit);
	int status = 0;
	pid_t ended = 0;
	while ((ended = waitpid (pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	if (ended == 0)
	{
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
		return -1;
	}
	return ended == pid && WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

std::string windows (const std::string& path)
{
	std::string text = "Z:" + path;
	for (char& c : text)
		if (c == '/')
			c = '\\';
	return text;
}

using Clock = std::chrono::steady_clock;

double secondsSince (Clock::time_point start)
{
	return std::chrono::duration<double> (Clock::now () - start).count ();
}

// The first image put on the display by any client, through the server's
// RECORD extension: PutImage, or MIT-SHM's ShmPutImage, of more than 100 x
// 100 pixels (cursor images are smaller).
class FirstImage
{
public:
	bool open (const std::string& display)
	{
		control = XOpenDisplay (display.c_str ());
		data = XOpenDisplay (display.c_str ());
		int major = 0, minor = 0;
		if (!control || !data || !XRecordQueryVersion (control, &major, &minor))
			return false;
		int event = 0, error = 0;
		if (!XQueryExtension (control, "MIT-SHM", &shmOpcode, &event, &error))
			shmOpcode = -1;
		XRecordRange* ranges[2] = {XRecordAllocRange (), XRecordAllocRange ()};
		ranges[0]->core_requests.first = ranges[0]->core_requests.last = X_PutImage;
		int count = 1;
		if (shmOpcode > 0)
		{
			ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last = shmOpcode;
			ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = 3;  // ShmPutImage
			count = 2;
		}
		XRecordClientSpec clients = XRecordAllClients;
		context = XRecordCreateContext (control, 0, &clients, 1, ranges, count);
		XFree (ranges[0]);
		XFree (ranges[1]);
		XSync (control, False);
		return context && XRecordEnableContextAsync (data, context, &FirstImage::seen, reinterpret_cast<XPointer> (this));
	}
	~FirstImage ()
	{
		if (context)
		{
			XRecordDisableContext (control, context);
			XSync (control, False);
			XRecordFreeContext (control, context);
		}
		if (data)
			XCloseDisplay (data);
		if (control)
			XCloseDisplay (control);
	}

	// Seconds from start until the next image is put; negative after the
	// time allowed.
	double waitFrom (Clock::time_point start, double limit)
	{
		found = false;
		while (secondsSince (start) < limit)
		{
			XRecordProcessReplies (data);
			if (found)
				return std::chrono::duration<double> (when - start).count ();
			pollfd p {ConnectionNumber (data), POLLIN, 0};
			poll (&p, 1, 1);
		}
		return -1;
	}

private:
	static void seen (XPointer self, XRecordInterceptData* record)
	{
		auto* me = reinterpret_cast<FirstImage*> (self);
		if (record->category == XRecordFromClient && record->data && record->data_len >= 6 && !me->found)
		{
			const auto* bytes = reinterpret_cast<const uint8_t*> (record->data);
			// PutImage: width and height at 12; ShmPutImage: the put's width and height at 20.
			size_t at = bytes[0] == X_PutImage ? 12 : 20;
			if (record->data_len * 4 >= at + 4)
			{
				uint16_t w = 0, h = 0;
				std::memcpy (&w, bytes + at, 2);
				std::memcpy (&h, bytes + at + 2, 2);
				if (static_cast<int> (w) * h > 100 * 100)
				{
					me->found = true;
					me->when = Clock::now ();
				}
			}
		}
		XRecordFreeData (record);
	}

	Display* control = nullptr;
	Display* data = nullptr;
	XRecordContext context = 0;
	int shmOpcode = -1;
	bool found = false;
	Clock::time_point when;
};

// The world, the server and the stored token, made once for the run.
class UploadWorld
{
public:
	static UploadWorld& instance ()
	{
		static UploadWorld world;
		return world;
	}

	bool ready () const { return problem.empty (); }
	const std::string& getProblem () const { return problem; }

	// The display, started on first use; empty when there is none.
	const std::string& display ()
	{
		if (!xvfbTried)
		{
			xvfbTried = true;
			if (!xvfb.start (1280, 1024))
				displayProblem = "no X server: " + xvfb.error ();
		}
		return xvfb.name ();
	}
	const std::string& getDisplayProblem () const { return displayProblem; }

	// The environment of both sides: the world's folders, no settings of the
	// caller, the display when shown.
	std::vector<std::string> environment (bool shown)
	{
		const char* path = std::getenv ("PATH");
		std::vector<std::string> e {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/runtime",
		                            "TMPDIR=" + folder + "/temp", std::string ("PATH=") + (path ? path : ""),
		                            "BROWSER=true", "TRACKLOFT_SITE_HOST=127.0.0.1:" + port,
		                            "TRACKLOFT_API_HOST=127.0.0.1:" + port, "TRACKLOFT_PHASES=" + phaseFile ()};
		if (shown)
			e.push_back ("DISPLAY=" + display ());
		return e;
	}

	// A request of the file, for the program's next run.
	std::string writeRequest (const std::string& file) { return writeRequest (file, folder + "/media/request.xml"); }
	std::string writeRequest (const std::string& file, const std::string& request)
	{
		std::ofstream (request) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
		                           "<AudioExportDescription version=\"1.0\">"
		                           "<Application><ProductFamily>Meridel</ProductFamily></Application>"
		                           "<Configuration><GuiMode>true</GuiMode>"
		                           "<Publishers><Publisher name=\"soundcloud\"/></Publishers>"
		                           "</Configuration><Track><Path>"
		                        << windows (folder + "/media/" + file)
		                        << "</Path><MediaTrackTitle>Bench</MediaTrackTitle></Track>"
		                           "</AudioExportDescription>\n";
		return request;
	}

	std::vector<std::string> programArguments (const std::string& request)
	{
		return {folder + "/program/trackloft", windows (request)};
	}

	// The program's whole run with a request of the file: seconds, negative
	// when it did not send it.
	Sample runProgram (const std::string& file, bool shown)
	{
		std::string request = writeRequest (file);
		auto environment = this->environment (shown);
		auto arguments = programArguments (request);
		unlink (phaseFile ().c_str ());
		Sample sample;
		Clock::time_point start = Clock::now ();
		finishProcess (startProcess (arguments, environment), &sample);
		double seconds = secondsSince (start);
		// Sent and done: the program deletes the request file.
		if (access (request.c_str (), F_OK) != 0)
			sample.seconds = seconds;
		// The stamps are of the steady clock, as the start is.
		std::ifstream stamps (phaseFile ());
		std::string name;
		long long nanoseconds = 0;
		auto since = std::chrono::duration_cast<std::chrono::nanoseconds> (start.time_since_epoch ()).count ();
		while (std::getline (stamps, name, '\t') && stamps >> nanoseconds && stamps.ignore (1))
			sample.phases.emplace_back (name, (nanoseconds - since) / 1e9);
		sample.phases.emplace_back ("reaped", seconds);
		return sample;
	}

	// The curl command line: the token check, then the multipart POST with
	// the program's parts in its order (the request's defaults included).
	Sample runCurl (const std::string& file, bool shown)
	{
		std::string base = "https://127.0.0.1:" + port;
		std::string ca = folder + "/ca/ca.pem";
		std::vector<std::string> arguments {"curl", "-q", "--cacert", ca, "-s", "-f", "-o", "/dev/null",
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
		auto environment = this->environment (shown);
		Sample sample;
		Clock::time_point start = Clock::now ();
		int status = finishProcess (startProcess (arguments, environment), &sample);
		double seconds = secondsSince (start);
		if (status == 0)
			sample.seconds = seconds;
		return sample;
	}

	// Seconds from the start of a program to its first window's pixels on
	// the display, the program then left to end by itself; negative when
	// nothing was shown.
	double runToFirstImage (const std::vector<std::string>& arguments)
	{
		auto environment = this->environment (true);
		return timeToFirstImage ([&] { return startProcess (arguments, environment); },
		                         [] (pid_t pid) { finishProcess (pid); });
	}

	// The same for a program that start () starts on the display and
	// finish (pid) waits for.
	template <typename Start, typename Finish>
	double timeToFirstImage (Start start, Finish finish)
	{
		FirstImage first;
		if (display ().empty () || !first.open (display ()))
			return -1;
		Clock::time_point begun = Clock::now ();
		pid_t pid = start ();
		double seconds = pid > 0 ? first.waitFrom (begun, 30) : -1;
		finish (pid);
		return seconds;
	}

	std::string getFolder () const { return folder; }
	std::string getPort () const { return port; }
	std::string phaseFile () const { return folder + "/phases.txt"; }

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
		// Xvfb, started later, holds the server's input open too.
		xvfb.stop ();
		if (server)
			pclose (server);  // its standard input closes: the server ends
		if (!folder.empty ())
			std::system (("rm -rf '" + folder + "'").c_str ());
	}

	std::string folder;
	std::string port;
	std::string problem;
	FILE* server = nullptr;
	XvfbServer xvfb;
	bool xvfbTried = false;
	std::string displayProblem;
};

// The Windows program and the client in a Wine prefix of the world's own,
// with the same environment and the world's display; as the account
// trackloft-wine when run as root (a Windows user has no privilege, as in the
// Windows tests), else as the caller. Each side runs once before the timed
// turns, so that neither pays for starting the Wine session.
class WineWorld
{
public:
	static WineWorld& instance ()
	{
		static WineWorld world;
		return world;
	}

	bool ready () const { return problem.empty (); }
	const std::string& getProblem () const { return problem; }

	// The program's whole run with a request of the file: seconds, negative
	// when it did not send it.
	double runProgram (const std::string& file)
	{
		std::string request = UploadWorld::instance ().writeRequest (file, folder + "/request.xml");
		Clock::time_point start = Clock::now ();
		finishWithin (startAs ({"wine", folder + "/program/trackloft.exe", windows (request)}, environment, uid, gid),
		              kLimit);
		double seconds = secondsSince (start);
		return access (request.c_str (), F_OK) != 0 ? seconds : -1;
	}

	double runClient (const std::string& file)
	{
		UploadWorld& world = UploadWorld::instance ();
		Clock::time_point start = Clock::now ();
		int status = finishWithin (
		    startAs ({"wine", folder + "/program/uploadclient.exe", windows (folder + "/program/cacert.pem"),
		              "https://127.0.0.1:" + world.getPort (), kToken, windows (world.getFolder () + "/media/" + file),
		              "Bench"},
		             environment, uid, gid),
		    kLimit);
		double seconds = secondsSince (start);
		return status == 0 ? seconds : -1;
	}

	// Seconds from the start to the first window's pixels on the display,
	// as UploadWorld::runToFirstImage.
	double runToFirstImage (const std::vector<std::string>& arguments)
	{
		return UploadWorld::instance ().timeToFirstImage (
		    [&] { return startAs (arguments, environment, uid, gid); },
		    [] (pid_t pid) { finishWithin (pid, kLimit); });
	}

	double programStart ()
	{
		std::string request = UploadWorld::instance ().writeRequest ("100MB.wav", folder + "/request.xml");
		return runToFirstImage ({"wine", folder + "/program/trackloft.exe", windows (request)});
	}

	double minimalStart () { return runToFirstImage ({"wine", folder + "/program/firstwindow.exe"}); }

private:
	static constexpr double kLimit = 300;

	WineWorld ()
	{
		UploadWorld& world = UploadWorld::instance ();
		const char* build = std::getenv ("TRACKLOFT_WINDOWS_BUILD");
		if (!world.ready ())
			problem = world.getProblem ();
		else if (world.display ().empty ())
			problem = world.getDisplayProblem ();
		else if (!build)
			problem = "no Windows build (TRACKLOFT_WINDOWS_BUILD)";
		else if (geteuid () == 0 && !getpwnam ("trackloft-wine"))
			problem = "no account trackloft-wine to run Wine as (scripts/install-deps windows makes it)";
		if (!problem.empty ())
			return;
		if (geteuid () == 0)
		{
			const passwd* account = getpwnam ("trackloft-wine");
			uid = account->pw_uid;
			gid = account->pw_gid;
		}
		folder = world.getFolder () + "/wine";
		namespace fs = std::filesystem;
		std::error_code failed;
		for (const char* sub : {"/program", "/home", "/temp"})
			fs::create_directories (folder + sub, failed);
		const std::string windowsBuild = build;
		for (auto [from, to] : {std::pair {windowsBuild + "/trackloft/trackloft.exe", "trackloft.exe"},
		                        std::pair {windowsBuild + "/bench/uploadclient.exe", "uploadclient.exe"},
		                        std::pair {windowsBuild + "/bench/firstwindow.exe", "firstwindow.exe"},
		                        std::pair {world.getFolder () + "/ca/ca.pem", "cacert.pem"}})
			if (!failed)
				fs::copy_file (from, folder + "/program/" + to, fs::copy_options::overwrite_existing, failed);
		if (failed)
		{
			problem = "the Windows programs cannot be copied: " + failed.message ();
			return;
		}
		// The account passes through the world to its own folder and the media.
		chmod (world.getFolder ().c_str (), 0711);
		if (uid != static_cast<uid_t> (-1))
		{
			lchown (folder.c_str (), uid, gid);
			for (fs::recursive_directory_iterator at (folder, failed), end; !failed && at != end; at.increment (failed))
				lchown (at->path ().c_str (), uid, gid);
		}
		const char* path = std::getenv ("PATH");
		environment = {"HOME=" + folder + "/home", "TMPDIR=" + folder + "/temp",
		               std::string ("PATH=") + (path ? path : ""), "WINEPREFIX=" + folder + "/prefix",
		               "WINEDEBUG=-all", "DISPLAY=" + world.display (),
		               "TRACKLOFT_SITE_HOST=127.0.0.1:" + world.getPort (),
		               "TRACKLOFT_API_HOST=127.0.0.1:" + world.getPort ()};
		started = true;
		if (finishWithin (startAs ({"bash", kSource + "/bench/uploadworld.sh", folder, "wine", kToken}, environment, uid,
		                           gid),
		                  kLimit)
		    != 0)
			problem = "no Wine prefix was made";
		else if (runProgram ("1MB.wav") < 0)
			problem = "the Windows program did not upload under Wine";
		else if (runClient ("1MB.wav") < 0)
			problem = "the client did not upload under Wine";
		else if (minimalStart () < 0)
			problem = "the minimal window program showed no window under Wine";
	}

	~WineWorld ()
	{
		if (started)
			finishWithin (startAs ({"wineserver", "-k"}, environment, uid, gid), 60);
	}

	std::string folder;
	std::string problem;
	std::vector<std::string> environment;
	uid_t uid = static_cast<uid_t> (-1);
	gid_t gid = static_cast<gid_t> (-1);
	bool started = false;
};

// The runs of both sides of one row, taken in turns.
struct Runs
{
	std::vector<Sample> ours;
	std::vector<Sample> base;
	std::string problem;
};

int runCount ()
{
	const char* text = std::getenv ("BENCH_UPLOAD_RUNS");
	int n = text ? std::atoi (text) : 0;
	return n > 0 ? n : 11;
}

// Made once per row, by whichever side is measured first; the side that
// goes first alternates from one turn to the next.
Runs& runsOf (const std::string& row, Sample (*ours) (), Sample (*base) ())
{
	static std::map<std::string, Runs> made;
	auto found = made.find (row);
	if (found != made.end ())
		return found->second;
	Runs& runs = made[row];
	for (int i = 0; i < runCount () && runs.problem.empty (); i++)
	{
		Sample a, b;
		if (i % 2 == 0)
			a = ours (), b = base ();
		else
			b = base (), a = ours ();
		if (a.seconds < 0 || b.seconds < 0)
			runs.problem = a.seconds < 0 ? "the program did not finish its run" : "the baseline failed";
		runs.ours.push_back (a);
		runs.base.push_back (b);
	}
	return runs;
}

double median (std::vector<double> values)
{
	std::sort (values.begin (), values.end ());
	size_t n = values.size ();
	return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The side's median as the time of one iteration, with the spread: the
// lowest and the highest run; the medians of its CPU time ("cpu", seconds)
// and peak memory ("peak_rss", bytes) where known, and of each phase
// ("phase:" and its name, seconds from the start) that every run passed.
void report (benchmark::State& state, const std::string& problem, const std::vector<Sample>& samples)
{
	if (!problem.empty () || samples.empty ())
	{
		state.SkipWithError (problem.empty () ? "no runs" : problem.c_str ());
		return;
	}
	std::vector<double> seconds, cpu, peak;
	std::map<std::string, std::vector<double>> phases;
	for (const Sample& sample : samples)
	{
		seconds.push_back (sample.seconds);
		if (sample.cpu >= 0)
			cpu.push_back (sample.cpu);
		if (sample.peak >= 0)
			peak.push_back (sample.peak);
		// A phase passed again (a second track) counts at its first pass.
		std::map<std::string, double> first;
		for (const auto& [name, at] : sample.phases)
			first.emplace (name, at);
		for (const auto& [name, at] : first)
			phases[name].push_back (at);
	}
	double middle = median (seconds);
	for (auto _ : state)
		state.SetIterationTime (middle);
	state.counters["runs"] = static_cast<double> (seconds.size ());
	state.counters["lowest"] = *std::min_element (seconds.begin (), seconds.end ());
	state.counters["highest"] = *std::max_element (seconds.begin (), seconds.end ());
	if (cpu.size () == seconds.size ())
		state.counters["cpu"] = median (cpu);
	if (peak.size () == seconds.size ())
		state.counters["peak_rss"] = median (peak);
	for (const auto& [name, times] : phases)
		if (times.size () == seconds.size ())
			state.counters["phase:" + name] = median (times);
}

template <bool shown, int megabytes>
struct Upload
{
	static std::string file () { return std::to_string (megabytes) + "MB.wav"; }
	static Sample ours () { return UploadWorld::instance ().runProgram (file (), shown); }
	static Sample base () { return UploadWorld::instance ().runCurl (file (), shown); }
	static Runs& runs () { return runsOf ((shown ? "shown " : "headless ") + file (), ours, base); }
};

bool worldReady (benchmark::State& state, bool shown)
{
	UploadWorld& world = UploadWorld::instance ();
	if (!world.ready ())
		state.SkipWithError (world.getProblem ().c_str ());
	else if (shown && world.display ().empty ())
		state.SkipWithError (world.getDisplayProblem ().c_str ());
	else
		return true;
	return false;
}

template <bool shown, int megabytes>
void oursUpload (benchmark::State& state)
{
	using Row = Upload<shown, megabytes>;
	if (worldReady (state, shown))
		report (state, Row::runs ().problem, Row::runs ().ours);
}

template <bool shown, int megabytes>
void baseUpload (benchmark::State& state)
{
	using Row = Upload<shown, megabytes>;
	if (worldReady (state, shown))
		report (state, Row::runs ().problem, Row::runs ().base);
}

template <int megabytes>
struct WineUpload
{
	static std::string file () { return std::to_string (megabytes) + "MB.wav"; }
	static Sample ours () { return timeOnly (WineWorld::instance ().runProgram (file ())); }
	static Sample base () { return timeOnly (WineWorld::instance ().runClient (file ())); }
	static Runs& runs () { return runsOf ("wine " + file (), ours, base); }
};

bool wineReady (benchmark::State& state)
{
	WineWorld& world = WineWorld::instance ();
	if (world.ready ())
		return true;
	state.SkipWithError (world.getProblem ().c_str ());
	return false;
}

template <int megabytes>
void oursWineUpload (benchmark::State& state)
{
	if (wineReady (state))
		report (state, WineUpload<megabytes>::runs ().problem, WineUpload<megabytes>::runs ().ours);
}

template <int megabytes>
void baseWineUpload (benchmark::State& state)
{
	if (wineReady (state))
		report (state, WineUpload<megabytes>::runs ().problem, WineUpload<megabytes>::runs ().base);
}

// A side's upload under Wine split along the file's size, from the medians
// of the 1 MB and 100 MB rows: the fixed cost (the time at 0 bytes on the
// line through both) or, with perMegabyte, the time each MB adds.
template <bool perMegabyte>
void wineUploadSplit (benchmark::State& state, bool ours)
{
	if (!wineReady (state))
		return;
	Runs& small = WineUpload<1>::runs ();
	Runs& large = WineUpload<100>::runs ();
	if (!small.problem.empty () || !large.problem.empty ())
	{
		state.SkipWithError ((small.problem.empty () ? large.problem : small.problem).c_str ());
		return;
	}
	auto secondsOf = [] (const std::vector<Sample>& samples) {
		std::vector<double> seconds;
		for (const Sample& sample : samples)
			seconds.push_back (sample.seconds);
		return median (seconds);
	};
	double one = secondsOf (ours ? small.ours : small.base);
	double hundred = secondsOf (ours ? large.ours : large.base);
	double rate = (hundred - one) / 99;
	for (auto _ : state)
		state.SetIterationTime (perMegabyte ? rate : one - rate);
}

template <bool perMegabyte>
void oursWineSplit (benchmark::State& state)
{
	wineUploadSplit<perMegabyte> (state, true);
}

template <bool perMegabyte>
void baseWineSplit (benchmark::State& state)
{
	wineUploadSplit<perMegabyte> (state, false);
}

// Start-up: the program with a request of 100 MB, whose upload lasts long
// enough for the progress window to be shown (a small one may end first),
// against the minimal program.
Sample programStart ()
{
	UploadWorld& world = UploadWorld::instance ();
	return timeOnly (world.runToFirstImage (world.programArguments (world.writeRequest ("100MB.wav"))));
}

Sample minimalStart ()
{
	const char* build = std::getenv ("TRACKLOFT_BUILD");
	return timeOnly (UploadWorld::instance ().runToFirstImage ({std::string (build ? build : "..") + "/bench/firstwindow"}));
}

void oursWineStart (benchmark::State& state)
{
	if (wineReady (state))
	{
		Runs& runs = runsOf ("wine start", [] { return timeOnly (WineWorld::instance ().programStart ()); },
		                     [] { return timeOnly (WineWorld::instance ().minimalStart ()); });
		report (state, runs.problem, runs.ours);
	}
}

void baseWineStart (benchmark::State& state)
{
	if (wineReady (state))
	{
		Runs& runs = runsOf ("wine start", [] { return timeOnly (WineWorld::instance ().programStart ()); },
		                     [] { return timeOnly (WineWorld::instance ().minimalStart ()); });
		report (state, runs.problem, runs.base);
	}
}

void oursStart (benchmark::State& state)
{
	if (worldReady (state, true))
	{
		Runs& runs = runsOf ("start", programStart, minimalStart);
		report (state, runs.problem, runs.ours);
	}
}

void baseStart (benchmark::State& state)
{
	if (worldReady (state, true))
	{
		Runs& runs = runsOf ("start", programStart, minimalStart);
		report (state, runs.problem, runs.base);
	}
}

void registerRow (const std::string& work, int64_t size, void (*ours) (benchmark::State&),
                  void (*base) (benchmark::State&))
{
	for (auto [side, body] : {std::pair {"ours", ours}, std::pair {"base", base}})
		benchmark::RegisterBenchmark ((work + "/" + side + "/" + std::to_string (size)).c_str (), body)
		    ->Iterations (1)
		    ->Repetitions (1)  // the runs are the repetitions
		    ->UseManualTime ()
		    ->Unit (benchmark::kMillisecond);
}

void registerAll ()
{
	registerRow ("upload shown on Xvfb vs curl -q (bytes)", 1000000, oursUpload<true, 1>, baseUpload<true, 1>);
	registerRow ("upload shown on Xvfb vs curl -q (bytes)", 100000000, oursUpload<true, 100>, baseUpload<true, 100>);
	registerRow ("upload headless vs curl -q (bytes)", 1000000, oursUpload<false, 1>, baseUpload<false, 1>);
	registerRow ("upload headless vs curl -q (bytes)", 100000000, oursUpload<false, 100>, baseUpload<false, 100>);
	// The program checks its token and makes a request before its window
	// shows, which the minimal program does not: a floor, not the same work.
	registerRow ("start to first feedback on Xvfb vs a minimal window program, a floor (windows)", 1, oursStart,
	             baseStart);
	if (std::getenv ("TRACKLOFT_WINDOWS_BUILD"))
	{
		const std::string wine = "upload under Wine, shown on Xvfb, vs a libcurl client under Wine, a figure (bytes)";
		registerRow (wine, 1000000, oursWineUpload<1>, baseWineUpload<1>);
		registerRow (wine, 100000000, oursWineUpload<100>, baseWineUpload<100>);
		registerRow ("upload under Wine vs a libcurl client under Wine: fixed cost, the time at 0 bytes on the line "
		             "through the medians, a figure",
		             0, oursWineSplit<false>, baseWineSplit<false>);
		registerRow ("upload under Wine vs a libcurl client under Wine: the time per MB past the fixed cost, a figure "
		             "(bytes)",
		             1000000, oursWineSplit<true>, baseWineSplit<true>);
		registerRow ("start to first feedback under Wine on Xvfb vs a minimal window program under Wine, a floor "
		             "(windows)",
		             1, oursWineStart, baseWineStart);
	}
}

bench::Registrar registrar (registerAll);

} // namespace
