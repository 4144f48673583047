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
// Before its timed turns each upload row checks its set-up: each side runs
// once against a second fixture server that logs every connection, request
// and part, and both must have sent the same requests and the same parts
// (names, values, the file part's size and sha256, which are the file's),
// each side on one connection; else the row reports what differs.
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
// server's RECORD extension; and, like for like, the framework showing the
// program's first dialog without network (firstdialog) against the same
// minimal program. Under Wine the same with the Windows builds of all three.
//
// Each upload row also gives each side's CPU time and peak resident memory
// (the rusage of wait4; the start-up rows read them from /proc at the first
// image), and the program's phases: the moments it stamps into the file that
// TRACKLOFT_PHASES names, as the median time from its start, "reaped" being
// the moment its end was seen. Each run is also reported on its own: its
// time, which side went first, and the POST's pre-transfer and total times as
// libcurl measured them in the program (stamped as figures with its upload
// thread's CPU time) and in curl (-w), for the comparison run by run.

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
// exec, as a user's start does), its standard output into the file output,
// its errors dropped; its process, or -1.
pid_t startProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
                    const std::string& output = "/dev/null")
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
	posix_spawn_file_actions_addopen (&actions, 1, output.c_str (), O_WRONLY | O_CREAT | O_TRUNC, 0600);
	posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
	pid_t pid = 0;
	int failed = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data (), envp.data ());
	posix_spawn_file_actions_destroy (&actions);
	return failed ? -1 : pid;
}

// One run of one side: seconds (negative when it failed), and where known
// its CPU seconds, its peak resident bytes, the program's phases (seconds
// from the start) and the run's figures by name (seconds: the POST's times
// as libcurl measured them, the upload thread's CPU time).
struct Sample
{
	double seconds = -1;
	double cpu = -1;
	double peak = -1;
	std::vector<std::pair<std::string, double>> phases;
	std::map<std::string, double> figures;
};

// The rusage's CPU seconds and peak resident bytes into the sample.
void takeUsage (const rusage& usage, Sample* sample)
{
	if (!sample)
		return;
	sample->cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
	              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
	sample->peak = usage.ru_maxrss * 1024.0;  // kB on Linux
}

// The CPU seconds and the peak resident bytes of a running process so far,
// from /proc (the CPU time of its threads that still run, to the
// nanosecond); false when it has gone.
bool usageSoFar (pid_t pid, Sample& sample)
{
	const std::string folder = "/proc/" + std::to_string (pid);
	std::error_code failed;
	double cpu = 0;
	for (std::filesystem::directory_iterator at (folder + "/task", failed), end; !failed && at != end;
	     at.increment (failed))
	{
		std::ifstream stat (at->path () / "schedstat");
		long long nanoseconds = 0;
		if (stat >> nanoseconds)
			cpu += nanoseconds / 1e9;
	}
	std::ifstream status (folder + "/status");
	std::string line;
	double peak = -1;
	while (std::getline (status, line))
		if (line.compare (0, 6, "VmHWM:") == 0)
			peak = std::atof (line.c_str () + 6) * 1024.0;  // kB
	if (failed || peak < 0)
		return false;
	sample.cpu = cpu;
	sample.peak = peak;
	return true;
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
	takeUsage (usage, sample);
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
// it did not start or end by itself. With a sample, its CPU time and peak
// memory go into it.
int finishWithin (pid_t pid, double limit, Sample* sample = nullptr)
{
	if (pid <= 0)
		return -1;
	auto until = std::chrono::steady_clock::now () + std::chrono::duration<double> (limit);
	int status = 0;
	rusage usage {};
	pid_t ended = 0;
	while ((ended = wait4 (pid, &status, WNOHANG, &usage)) == 0 && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	if (ended == 0)
	{
		kill (pid, SIGKILL);
		waitpid (pid, &status, 0);
		return -1;
	}
	if (ended != pid || !WIFEXITED (status))
		return -1;
	takeUsage (usage, sample);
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

// Compares what the two sides of a pair sent in their set-up runs, from the
// logging server's records of each (bench/uploadcheck.py): empty when both
// sent the same requests and parts, the file part as the file, each on one
// connection; else what differs.
std::string compareSent (const std::string& ours, const std::string& base, const std::string& file)
{
	std::string command = "python3 '" + kSource + "/bench/uploadcheck.py' '" + ours + "' '" + base + "' '" + file + "' 2>&1";
	FILE* check = popen (command.c_str (), "r");
	if (!check)
		return "the check of what was sent did not start";
	std::string said;
	char buffer[512];
	while (size_t n = std::fread (buffer, 1, sizeof buffer, check))
		said.append (buffer, n);
	int status = pclose (check);
	while (!said.empty () && (said.back () == '\n' || said.back () == ' '))
		said.pop_back ();
	for (char& c : said)
		if (c == '\n')
			c = ';';
	if (status == 0)
		return {};
	return said.empty () ? "the check of what was sent failed" : said;
}

// The world, the servers and the stored token, made once for the run: the
// timed runs go to a server that reads and discards what it is sent, the
// set-up check of each pair to one that logs every request and part.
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
	// caller, the display when shown, the server at the port (the timed
	// server's when empty).
	std::vector<std::string> environment (bool shown, const std::string& serverPort = {})
	{
		const std::string& at = serverPort.empty () ? port : serverPort;
		const char* path = std::getenv ("PATH");
		std::vector<std::string> e {"HOME=" + folder + "/home", "XDG_RUNTIME_DIR=" + folder + "/runtime",
		                            "TMPDIR=" + folder + "/temp", std::string ("PATH=") + (path ? path : ""),
		                            "BROWSER=true", "TRACKLOFT_SITE_HOST=127.0.0.1:" + at,
		                            "TRACKLOFT_API_HOST=127.0.0.1:" + at, "TRACKLOFT_PHASES=" + phaseFile ()};
		if (shown)
			e.push_back ("DISPLAY=" + display ());
		return e;
	}

	// A request of the file, for the program's next run.
	std::string writeRequest (const std::string& file) { return writeRequest (file, folder + "/media/request.xml"); }
	std::string writeRequest (const std::string& file, const std::string& request)
	{
		// Each run a new export (its own bytes): the same request and audio
		// again would be the same upload, which the program does not send twice.
		std::ofstream (request) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- export " << ++exports
		                        << " -->\n"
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
	// when it did not send it; its phases and the figures it stamped.
	Sample runProgram (const std::string& file, bool shown, const std::string& serverPort = {})
	{
		std::string request = writeRequest (file);
		auto environment = this->environment (shown, serverPort);
		auto arguments = programArguments (request);
		unlink (phaseFile ().c_str ());
		Sample sample;
		Clock::time_point start = Clock::now ();
		finishProcess (startProcess (arguments, environment), &sample);
		double seconds = secondsSince (start);
		// Sent and done: the program deletes the request file.
		if (access (request.c_str (), F_OK) != 0)
			sample.seconds = seconds;
		// The stamps are of the steady clock, as the start is; a figure is a
		// time of its own. A figure noted again (a second track) counts at
		// its first note.
		std::ifstream stamps (phaseFile ());
		std::string name;
		long long nanoseconds = 0;
		auto since = std::chrono::duration_cast<std::chrono::nanoseconds> (start.time_since_epoch ()).count ();
		while (std::getline (stamps, name, '\t') && stamps >> nanoseconds && stamps.ignore (1))
			if (name.compare (0, 7, "figure ") == 0)
				sample.figures.emplace (name.substr (7), nanoseconds / 1e9);
			else
				sample.phases.emplace_back (name, (nanoseconds - since) / 1e9);
		sample.phases.emplace_back ("reaped", seconds);
		// A run that sent nothing (its request deleted as one that went
		// before) is no sample of an upload.
		bool transferred = false;
		for (const auto& phase : sample.phases)
			transferred = transferred || phase.first == "transfer ended";
		if (!transferred)
			sample.seconds = -1;
		return sample;
	}

	// The curl command line: the token check, then the multipart POST with
	// the program's parts in its order (the request's defaults included);
	// the POST's times as libcurl measured them (-w) become its figures.
	Sample runCurl (const std::string& file, bool shown, const std::string& serverPort = {})
	{
		std::string base = "https://127.0.0.1:" + (serverPort.empty () ? port : serverPort);
		std::string ca = folder + "/ca/ca.pem";
		std::vector<std::string> arguments {"curl", "-q", "--cacert", ca, "-s", "-f", "-o", "/dev/null",
		                                    base + "/me?oauth_token=" + kToken, "--next", "--cacert", ca,
		                                    "-s", "-f", "-o", "/dev/null", "-w", "%{time_pretransfer} %{time_total}\n"};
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
		auto environment = this->environment (shown, serverPort);
		const std::string times = folder + "/curl-times.txt";
		Sample sample;
		Clock::time_point start = Clock::now ();
		int status = finishProcess (startProcess (arguments, environment, times), &sample);
		double seconds = secondsSince (start);
		if (status == 0)
			sample.seconds = seconds;
		std::ifstream written (times);
		double pretransfer = 0, total = 0;
		if (written >> pretransfer >> total)
		{
			sample.figures["POST pre-transfer"] = pretransfer;
			sample.figures["POST total"] = total;
		}
		return sample;
	}

	// The set-up check of a pair: each side once against the logging
	// server, then what they sent compared; empty when it is the same.
	template <typename Ours, typename Base>
	std::string checkSent (const std::string& file, Ours ours, Base base)
	{
		if (checkPort.empty ())
			return "the logging fixture server did not start";
		const std::string log = checkLog (), oursLog = folder + "/sent-ours.log", baseLog = folder + "/sent-base.log";
		unlink (log.c_str ());
		if (!ours (checkPort))
			return "the program did not send its upload to the logging server";
		rename (log.c_str (), oursLog.c_str ());
		if (!base (checkPort))
			return "the baseline did not send its upload to the logging server";
		rename (log.c_str (), baseLog.c_str ());
		return compareSent (oursLog, baseLog, folder + "/media/" + file);
	}

	// Seconds from the start of a program to its first window's pixels on
	// the display, with the CPU time and peak memory it had then, the
	// program then left to end by itself; negative seconds when nothing was
	// shown.
	Sample runToFirstImage (const std::vector<std::string>& arguments)
	{
		auto environment = this->environment (true);
		return timeToFirstImage ([&] { return startProcess (arguments, environment); },
		                         [] (pid_t pid) { finishProcess (pid); });
	}

	// The same for a program that start () starts on the display and
	// finish (pid) waits for.
	template <typename Start, typename Finish>
	Sample timeToFirstImage (Start start, Finish finish)
	{
		Sample sample;
		FirstImage first;
		if (display ().empty () || !first.open (display ()))
			return sample;
		Clock::time_point begun = Clock::now ();
		pid_t pid = start ();
		double seconds = pid > 0 ? first.waitFrom (begun, 30) : -1;
		// Read at once: the process goes on meanwhile.
		if (seconds >= 0 && usageSoFar (pid, sample))
			sample.seconds = seconds;
		finish (pid);
		return sample;
	}

	std::string getFolder () const { return folder; }
	std::string getPort () const { return port; }
	std::string phaseFile () const { return folder + "/phases.txt"; }
	int exports = 0;
	std::string checkLog () const { return folder + "/sent.log"; }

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
		port = startServer ("--discard", folder + "/port.txt", server);
		if (port.empty ())
		{
			problem = "the fixture server did not start";
			return;
		}
		checkPort = startServer ("--log '" + checkLog () + "'", folder + "/check-port.txt", checkServer);
		const char* build = std::getenv ("TRACKLOFT_BUILD");
		std::string program = std::string (build ? build : "..") + "/trackloft/trackloft";
		if (std::system (("bash '" + script + "' '" + folder + "' '" + program + "' " + port + " >&2").c_str ()) != 0)
			problem = "the program did not log in";
	}

	~UploadWorld ()
	{
		// Xvfb, started later, holds the servers' input open too.
		xvfb.stop ();
		for (FILE* running : {server, checkServer})
			if (running)
				pclose (running);  // its standard input closes: the server ends
		if (!folder.empty ())
			std::system (("rm -rf '" + folder + "'").c_str ());
	}

	// Starts the fixture server with the options; its port, empty when it
	// did not start.
	std::string startServer (const std::string& options, const std::string& portFile, FILE*& running)
	{
		std::string command = "exec python3 '" + kSource + "/tests/fixtures/soundcloudserver.py' --tls '" + folder +
		                      "/ca/server.pem' '" + folder + "/ca/server.key' " + options + " --token " + kToken +
		                      " >'" + portFile + "'";
		running = popen (command.c_str (), "w");
		std::string found;
		for (int i = 0; i < 200 && found.empty (); i++)
		{
			std::this_thread::sleep_for (std::chrono::milliseconds (50));
			std::ifstream in (portFile);
			std::string word;
			if (in >> word >> found && word != "PORT")
				found.clear ();
		}
		return found;
	}

	std::string folder;
	std::string port;
	std::string checkPort;
	std::string problem;
	FILE* server = nullptr;
	FILE* checkServer = nullptr;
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
	// when it did not send it, with its CPU time and peak memory; against
	// the server at the port (the timed server's when empty).
	Sample runProgram (const std::string& file, const std::string& serverPort = {})
	{
		std::string request = UploadWorld::instance ().writeRequest (file, folder + "/request.xml");
		Sample sample;
		Clock::time_point start = Clock::now ();
		finishWithin (startAs ({"wine", folder + "/program/trackloft.exe", windows (request)}, environmentAt (serverPort),
		                       uid, gid),
		              kLimit, &sample);
		double seconds = secondsSince (start);
		if (access (request.c_str (), F_OK) != 0)
			sample.seconds = seconds;
		return sample;
	}

	Sample runClient (const std::string& file, const std::string& serverPort = {})
	{
		UploadWorld& world = UploadWorld::instance ();
		Sample sample;
		Clock::time_point start = Clock::now ();
		int status = finishWithin (
		    startAs ({"wine", folder + "/program/uploadclient.exe", windows (folder + "/program/cacert.pem"),
		              "https://127.0.0.1:" + (serverPort.empty () ? world.getPort () : serverPort), kToken,
		              windows (world.getFolder () + "/media/" + file), "Bench"},
		             environmentAt (serverPort), uid, gid),
		    kLimit, &sample);
		double seconds = secondsSince (start);
		if (status == 0)
			sample.seconds = seconds;
		return sample;
	}

	// The set-up check of the pair under Wine, as UploadWorld::checkSent.
	std::string checkSent (const std::string& file)
	{
		return UploadWorld::instance ().checkSent (
		    file, [&] (const std::string& port) { return runProgram (file, port).seconds >= 0; },
		    [&] (const std::string& port) { return runClient (file, port).seconds >= 0; });
	}

	// Seconds from the start to the first window's pixels on the display,
	// as UploadWorld::runToFirstImage.
	Sample runToFirstImage (const std::vector<std::string>& arguments)
	{
		return UploadWorld::instance ().timeToFirstImage (
		    [&] { return startAs (arguments, environment, uid, gid); },
		    [] (pid_t pid) { finishWithin (pid, kLimit); });
	}

	Sample programStart ()
	{
		std::string request = UploadWorld::instance ().writeRequest ("100MB.wav", folder + "/request.xml");
		return runToFirstImage ({"wine", folder + "/program/trackloft.exe", windows (request)});
	}

	Sample minimalStart () { return runToFirstImage ({"wine", folder + "/program/firstwindow.exe"}); }
	Sample dialogStart () { return runToFirstImage ({"wine", folder + "/program/firstdialog.exe"}); }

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
		                        std::pair {windowsBuild + "/bench/firstdialog.exe", "firstdialog.exe"},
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
		else if (runProgram ("1MB.wav").seconds < 0)
			problem = "the Windows program did not upload under Wine";
		else if (runClient ("1MB.wav").seconds < 0)
			problem = "the client did not upload under Wine";
		else if (minimalStart ().seconds < 0)
			problem = "the minimal window program showed no window under Wine";
		else if (dialogStart ().seconds < 0)
			problem = "the framework's first dialog showed no window under Wine";
	}

	~WineWorld ()
	{
		if (started)
			finishWithin (startAs ({"wineserver", "-k"}, environment, uid, gid), 60);
	}

	// The environment with the server at the port (the timed server's when
	// empty).
	std::vector<std::string> environmentAt (const std::string& serverPort) const
	{
		std::vector<std::string> e = environment;
		if (!serverPort.empty ())
			for (std::string& entry : e)
				for (const std::string name : {"TRACKLOFT_SITE_HOST=", "TRACKLOFT_API_HOST="})
					if (entry.compare (0, name.size (), name) == 0)
						entry = name + "127.0.0.1:" + serverPort;
		return e;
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

// Made once per row, by whichever side is measured first, after the row's
// set-up check (when it has one) found both sides sending the same; the
// side that goes first alternates from one turn to the next, ours first in
// the even turns.
Runs& runsOf (const std::string& row, Sample (*ours) (), Sample (*base) (), std::string (*check) () = nullptr)
{
	static std::map<std::string, Runs> made;
	auto found = made.find (row);
	if (found != made.end ())
		return found->second;
	Runs& runs = made[row];
	if (check)
		if (std::string differs = check (); !differs.empty ())
			runs.problem = "set-up check: " + differs;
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
// Each run also on its own ("run N:" and "seconds", "first" when this side
// went first in that turn, "cpu" and its figures), for the comparison run by
// run under the table.
void report (benchmark::State& state, const std::string& problem, const std::vector<Sample>& samples, bool ours)
{
	if (!problem.empty () || samples.empty ())
	{
		state.SkipWithError (problem.empty () ? "no runs" : problem.c_str ());
		return;
	}
	std::vector<double> seconds, cpu, peak;
	std::map<std::string, std::vector<double>> phases;
	for (size_t i = 0; i < samples.size (); i++)
	{
		const Sample& sample = samples[i];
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
		const std::string run = "run " + std::to_string (i + 1) + ":";
		state.counters[run + "seconds"] = sample.seconds;
		state.counters[run + "first"] = (i % 2 == 0) == ours ? 1 : 0;
		if (sample.cpu >= 0)
			state.counters[run + "cpu"] = sample.cpu;
		for (const auto& [name, value] : sample.figures)
			state.counters[run + name] = value;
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
	static std::string check ()
	{
		return UploadWorld::instance ().checkSent (
		    file (), [] (const std::string& port) { return UploadWorld::instance ().runProgram (file (), shown, port).seconds >= 0; },
		    [] (const std::string& port) { return UploadWorld::instance ().runCurl (file (), shown, port).seconds >= 0; });
	}
	static Runs& runs () { return runsOf ((shown ? "shown " : "headless ") + file (), ours, base, check); }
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
		report (state, Row::runs ().problem, Row::runs ().ours, true);
}

template <bool shown, int megabytes>
void baseUpload (benchmark::State& state)
{
	using Row = Upload<shown, megabytes>;
	if (worldReady (state, shown))
		report (state, Row::runs ().problem, Row::runs ().base, false);
}

template <int megabytes>
struct WineUpload
{
	static std::string file () { return std::to_string (megabytes) + "MB.wav"; }
	static Sample ours () { return WineWorld::instance ().runProgram (file ()); }
	static Sample base () { return WineWorld::instance ().runClient (file ()); }
	static std::string check () { return WineWorld::instance ().checkSent (file ()); }
	static Runs& runs () { return runsOf ("wine " + file (), ours, base, check); }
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
		report (state, WineUpload<megabytes>::runs ().problem, WineUpload<megabytes>::runs ().ours, true);
}

template <int megabytes>
void baseWineUpload (benchmark::State& state)
{
	if (wineReady (state))
		report (state, WineUpload<megabytes>::runs ().problem, WineUpload<megabytes>::runs ().base, false);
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
// against the minimal program; and, like for like, the framework showing the
// program's first dialog with no network against the same minimal program.
// Each side's CPU time and peak memory are read from /proc at its first
// image, not at its end (the program goes on to upload 100 MB).
std::string benchProgram (const char* name)
{
	const char* build = std::getenv ("TRACKLOFT_BUILD");
	return std::string (build ? build : "..") + "/bench/" + name;
}

Sample programStart ()
{
	UploadWorld& world = UploadWorld::instance ();
	return world.runToFirstImage (world.programArguments (world.writeRequest ("100MB.wav")));
}

Sample minimalStart () { return UploadWorld::instance ().runToFirstImage ({benchProgram ("firstwindow")}); }
Sample dialogStart () { return UploadWorld::instance ().runToFirstImage ({benchProgram ("firstdialog")}); }
Sample wineProgramStart () { return WineWorld::instance ().programStart (); }
Sample wineMinimalStart () { return WineWorld::instance ().minimalStart (); }
Sample wineDialogStart () { return WineWorld::instance ().dialogStart (); }

// The start-up pairs: their runs' name, their two sides, whether under Wine.
struct StartRow
{
	const char* runs;
	Sample (*ours) ();
	Sample (*base) ();
	bool wine;
};

constexpr StartRow kStartRows[] = {{"start", programStart, minimalStart, false},
                                   {"dialog start", dialogStart, minimalStart, false},
                                   {"wine start", wineProgramStart, wineMinimalStart, true},
                                   {"wine dialog start", wineDialogStart, wineMinimalStart, true}};

template <int row, bool ours>
void startSide (benchmark::State& state)
{
	const StartRow& start = kStartRows[row];
	if (start.wine ? !wineReady (state) : !worldReady (state, true))
		return;
	Runs& runs = runsOf (start.runs, start.ours, start.base);
	report (state, runs.problem, ours ? runs.ours : runs.base, ours);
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
	registerRow ("start to first feedback on Xvfb vs a minimal window program, a floor (windows)", 1,
	             startSide<0, true>, startSide<0, false>);
	registerRow ("start to first window on Xvfb, the framework's first dialog without network vs a minimal window "
	             "program (windows)",
	             1, startSide<1, true>, startSide<1, false>);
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
		             1, startSide<2, true>, startSide<2, false>);
		registerRow ("start to first window under Wine on Xvfb, the framework's first dialog without network vs a "
		             "minimal window program under Wine (windows)",
		             1, startSide<3, true>, startSide<3, false>);
	}
}

bench::Registrar registrar (registerAll);

} // namespace
