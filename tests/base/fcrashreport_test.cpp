// The crash report: where reports go and what they hold, the guarded filter's
// warning, the callback that replaces the report, and faults of a real child
// process.

#include "base/fcrashreport.h"

#include "base/fclassregistry.h"
#include "gui/app/uapp.h"
#include "gui/utranslator.h"

#include "windows.h"
#include "winposix/testing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; run () copies the variables from here for its
// child.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Both names start with the 16 characters that run () filters out of the inherited environment, so
// a child gets only the values set for it.
const char kChildScenario[] = "TRACKLOFT_CRASH_SCENARIO";
const char kChildRoot[] = "TRACKLOFT_CRASH_ROOT";

std::string programPath ()
{
	char buffer[4096];
	// readlink adds no terminating null, so the text is built from the returned length. A failure
	// gives an empty string.
	ssize_t n = readlink ("/proc/self/exe", buffer, sizeof (buffer) - 1);
	return n > 0 ? std::string (buffer, static_cast<size_t> (n)) : std::string ();
}

// "Z:\..." for a host path.
std::string windowsForm (const std::string& hostPath)
{
	// "/tmp/a" becomes "Z:\tmp\a".
	std::string text = "Z:" + hostPath;
	for (char& c : text)
		if (c == '/')
			c = '\\';
	return text;
}

std::string readFile (const fs::path& path)
{
	// Binary mode keeps the "\r\n" that linesOf () splits at. A file that is not there reads as
	// empty text, so a missing report shows up as a failed comparison.
	std::ifstream in (path, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf ();
	return text.str ();
}

std::vector<std::string> linesOf (const std::string& text)
{
	std::vector<std::string> lines;
	size_t start = 0;
	for (size_t end; (end = text.find ("\r\n", start)) != std::string::npos; start = end + 2)
		lines.push_back (text.substr (start, end - start));
	// What follows the last line end is added as well, even when empty: "a\r\n" gives "a" and "".
	// A text that ends in a line end therefore always has an empty last entry, which the tests
	// count on.
	lines.push_back (text.substr (start));
	return lines;
}

size_t countOf (const std::string& text, const std::string& part)
{
	size_t n = 0;
	// The search goes on one character after each hit, so overlapping hits count. The banner lines
	// are exactly as long as the part searched for, so each of them counts once.
	for (size_t at = text.find (part); at != std::string::npos; at = text.find (part, at + 1))
		n++;
	return n;
}

size_t indexOf (const std::vector<std::string>& lines, const std::string& line)
{
	for (size_t i = 0; i < lines.size (); i++)
		if (lines[i] == line)
			return i;
	// The number of lines stands for "not found". Callers assert that the index plus the offset
	// they need is below it before they read a neighbouring line.
	return lines.size ();
}

// Whether the text has the pattern's form: '#' stands for a run of upper-case
// hex digits, '%' for a run of digits, '~' for a run of digits that may be
// empty, '*' for any run; every other character for itself.
bool matches (const char* text, const char* pattern)
{
	auto isHex = [] (char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); };
	auto isDigit = [] (char c) { return c >= '0' && c <= '9'; };
	switch (*pattern)
	{
		case 0: return *text == 0;
		case '*':
			// Tries every place where the run could end, the shortest first, including the end of
			// the text. With "* - %.%.% :%" the star can thus swallow an application name that
			// contains spaces or digits.
			for (const char* t = text;; t++)
			{
				if (matches (t, pattern + 1))
					return true;
				if (!*t)
					return false;
			}
		case '#':
		case '%':
		case '~':
		{
			// The two lambdas have different types; the unary plus turns each into a plain
			// function pointer, which gives the conditional a common type.
			auto fits = *pattern == '#' ? +isHex : +isDigit;
			const char* t = text;
			while (fits (*t))
				t++;
			// Runs are taken whole: the pattern never splits one.
			return (t > text || *pattern == '~') && matches (t, pattern + 1);
		}
		default: return *text == *pattern && matches (text + 1, pattern + 1);
	}
}

bool matches (const std::string& text, const std::string& pattern) { return matches (text.c_str (), pattern.c_str ()); }

std::string hex (uintptr_t value)
{
	char text[32];
	// Eight digits are the least, not the limit: 0x1111 gives "00001111", while a 64-bit address
	// keeps all its digits. The register lines of the report differ in this, as they show the low
	// 32 bits only.
	snprintf (text, sizeof (text), "%08llX", static_cast<unsigned long long> (value));
	return text;
}

// Runs body in a forked child (for process-wide state that stays set: the
// callback, the declined warnings) and answers its exit code, -1 when the
// child did not exit.
int runInChild (const std::function<int ()>& body)
{
	pid_t child = fork ();
	// Leaving by _exit keeps the child from running the rest of the tests and the exit handlers.
	// Failed expectations in the child would not reach the parent, so the bodies return a
	// different number for each check that fails.
	if (child == 0)
		_exit (body ());
	int status = 0;
	waitpid (child, &status, 0);
	return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

// An exception record and context as the system would hand them over.
struct SyntheticException
{
	EXCEPTION_RECORD record {};
	CONTEXT context {};
	// Points at the two members of this same object. A copy would still refer to the original, so
	// the tests pass the address of the one they made.
	EXCEPTION_POINTERS pointers {&record, &context};

	SyntheticException (DWORD code, const void* address)
	{
		record.ExceptionCode = code;
		record.ExceptionAddress = const_cast<void*> (address);
		// The flags state which parts of the context are valid, and the report goes by them; here
		// all the parts it can print are present.
		context.ContextFlags = CONTEXT_FULL | CONTEXT_SEGMENTS;
		// Instruction pointer and exception address agree, so the code bytes in the report are
		// those at the address given.
		context.Rip = reinterpret_cast<ULONGLONG> (address);
	}
};

// The values count up, so a byte that is missing or out of place shows at once. The 32 bytes fill
// the two rows of 16 that the report prints, and being part of the program they also have a module
// and a section.
const uint8 kCodeBytes[32] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                              0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                              0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F};

// Three frames of two words each (the caller's frame, the return address);
// the last frame's caller is 0.
struct FrameChain
{
	alignas (16) uintptr_t words[6];

	FrameChain ()
	{
		// The links are absolute addresses within this object, laid out as a function with a frame
		// pointer leaves them on the stack. The chain must be used where it was made and not be
		// copied.
		words[0] = reinterpret_cast<uintptr_t> (&words[2]);
		words[1] = 0x1111;
		words[2] = reinterpret_cast<uintptr_t> (&words[4]);
		words[3] = 0x2222;
		// The caller's frame of 0 ends the walk, so the return address 0x3333 beside it never
		// appears in a report.
		words[4] = 0;
		words[5] = 0x3333;
	}
	uintptr_t frame (int i) const { return reinterpret_cast<uintptr_t> (&words[2 * i]); }
};

// Two pages, the second unreadable: memory that ends in the middle of a report's reads.
struct ReadableEdge
{
	size_t page = static_cast<size_t> (sysconf (_SC_PAGESIZE));
	// Uses page, so it has to be declared after it: members are initialised in the order of their
	// declaration.
	uint8* memory = static_cast<uint8*> (mmap (nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));

	ReadableEdge () { mprotect (memory + page, page, PROT_NONE); }
	~ReadableEdge () { munmap (memory, 2 * page); }
	// The last n readable bytes: a read of more than n from here runs into the protected page.
	uint8* lastBytes (size_t n) const { return memory + page - n; }
	uint8* unreadable () const { return memory + page; }
};

// A private documents folder, known application texts and the handler installed.
class CrashReport : public ::testing::Test
{
protected:
	void SetUp () override
	{
		// mkdtemp writes the final name into this array, so it cannot be a string literal.
		char pattern[] = "/tmp/crashreport-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
		// The root is set before the handler is installed because installation looks up the
		// documents folder; a later change would not move the report.
		winposix::testing::setSpecialFolderRoot (root.c_str ());
		winposix::testing::clearMessageBoxes ();
		winposix::testing::clearDebugOutput ();
		UApplication::setApplicationName (u"Trackloft");
		UApplication::setVersion (u"1.2.3", u"456");
		installCrashHandler ();
	}

	void TearDown () override
	{
		// The handler goes first, then the redirected folder and the files, so no test leaves a
		// process-wide filter behind.
		removeCrashHandler ();
		winposix::testing::clearMessageBoxes ();
		winposix::testing::setSpecialFolderRoot (nullptr);
		fs::remove_all (root);
	}

	// The test program has no extension, so its report keeps its name.
	fs::path reportFile () const
	{
		return fs::path (root) / "Documents" / "Zelmorith" / "CrashDumps" / fs::path (programPath ()).filename ();
	}
	std::string windowsReportPath () const { return windowsForm (reportFile ().string ()); }
	std::string report () const { return readFile (reportFile ()); }

	std::string root;
};

} // namespace

TEST_F (CrashReport, ReportNameKeepsAMissingExtension)
{
	EXPECT_EQ (std::string (FCrashHandler::getReportName ()), windowsForm (programPath ()));
}

TEST_F (CrashReport, ReportHoldsExceptionRegistersCodeBytesAndStack)
{
	SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
	CONTEXT& c = fault.context;
	// The values tell the halves of the registers apart: the report prints only the low 32 bits,
	// so this one shows as 55667788 and the one in Rdi, with all its set bits in the upper half,
	// as 00000000.
	c.Rax = 0x1122334455667788;
	c.Rcx = 0x0000000000000001;
	c.Rdx = 0x00000000000000FF;
	c.Rbx = 0x00000000DEADBEEF;
	c.Rsi = 0x0000000012345678;
	c.Rdi = 0xFFFFFFFF00000000;
	FrameChain chain;
	// The walk starts at the frame in Rbp; the stack pointer lies a little below it, as it would
	// inside a running function.
	c.Rbp = chain.frame (0);
	c.Rsp = chain.frame (0) - 64;
	c.SegCs = 0x33;
	c.SegSs = 0x2B;
	c.SegDs = 0x2B;
	c.SegEs = 0x2B;
	c.SegFs = 0x00;
	c.SegGs = 0x63;
	c.EFlags = 0x246;
	c.FltSave.ControlWord = 0x037F;
	c.FltSave.StatusWord = 0x0020;
	c.FltSave.TagWord = 0xFF;
	c.FltSave.ErrorOffset = 0x1234;
	c.FltSave.ErrorSelector = 0x10;
	c.FltSave.DataOffset = 0x5678;
	c.FltSave.DataSelector = 0x18;

	EXPECT_EQ (FCrashHandler::unhandledExceptionFilter (&fault.pointers), EXCEPTION_EXECUTE_HANDLER);

	std::vector<std::string> lines = linesOf (report ());
	// The lines are addressed by fixed index from here on, so a report that is too short must stop
	// the test.
	ASSERT_GT (lines.size (), 30u);
	EXPECT_EQ (lines[0], "");
	EXPECT_EQ (lines[1], std::string (67, '='));
	// The hour is matched with '~' because it prints no digits between 0:00 and 0:59.
	EXPECT_TRUE (matches (lines[2], "Trackloft 1.2.3 Build 456 - %.%.% ~:%"))
	    << lines[2];
	EXPECT_EQ (lines[3], std::string (67, '-'));
	EXPECT_TRUE (matches (lines[4], "Timestamp is * (* %:%:% %)"))
	    << lines[4];
	EXPECT_EQ (lines[5], windowsForm (programPath ()));
	EXPECT_EQ (lines[6], std::string (67, '-'));
	EXPECT_EQ (lines[7], "Exception code: C0000005 ACCESS_VIOLATION");

	// The code bytes lie in a read-only section of the test program.
	EXPECT_TRUE (matches (lines[8], "Fault address:  " + hex (reinterpret_cast<uintptr_t> (kCodeBytes)) + " #:# " +
	                                    windowsForm (programPath ())))
	    << lines[8];
	// Section 00 is what the report gives for an address that it can assign to no section.
	EXPECT_EQ (lines[8].find (" 00:"), std::string::npos) << lines[8];

	// Compared literally, with the uneven runs of spaces and the space after the flags. Hex digits
	// are lower case in the register lines but upper case in the code bytes.
	std::vector<std::string> expected = {
		"",
		"Registers:",
		"EAX=55667788 ECX=00000001 EDX=000000ff EBX=deadbeef ESI=12345678 EDI=  00000000",
		"EBP=" + [&] {
			// These three values are addresses known only at run time, so this line is put
			// together here from their low 32 bits.
			char t[128];
			snprintf (t, sizeof (t), "%.8x EIP=%.8x ESP=%.8x", static_cast<uint32> (c.Rbp), static_cast<uint32> (c.Rip),
			          static_cast<uint32> (c.Rsp));
			return std::string (t);
		}() + " CS= 00000033 SS= 0000002b Flags=00000246 ",
		"DS= 0000002b ES= 0000002b FS= 00000000 GS= 00000063",
		"",
		"Float Save:",
		"Control Word=  0000037f Status Word=   00000020 Tag Word=000000ff",
		"Error Offset=  00001234 Error Selector=00000010",
		"Data Offset=   00005678 Data Selector= 00000018",
		"Cr0NpxState=   00000000",
		"",
		"Bytes at CS:EIP:",
		"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",
		"10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E 1F",
		"",
		"Call stack:",
		"Address   Frame",
	};
	for (size_t i = 0; i < expected.size (); i++)
		EXPECT_EQ (lines[9 + i], expected[i]) << "line " << 9 + i;

	// One line per frame: the fault, then the return addresses of the chain.
	size_t first = 9 + expected.size ();
	ASSERT_GE (lines.size (), first + 5);
	// rfind with position 0 only looks at the start of the line, so this tests a prefix. What
	// follows it depends on the symbol found.
	EXPECT_EQ (lines[first].rfind (hex (reinterpret_cast<uintptr_t> (kCodeBytes)) + "  " + hex (chain.frame (0)) + "  ", 0), 0u)
	    << lines[first];
	// Each line pairs a return address with the frame it leads back to: 0x1111 was read from frame
	// 0 and belongs to frame 1. No module contains these made-up addresses, so section and offset
	// are 0.
	EXPECT_EQ (lines[first + 1], "00001111  " + hex (chain.frame (1)) + "  0000:00000000 ");
	EXPECT_EQ (lines[first + 2], "00002222  " + hex (chain.frame (2)) + "  0000:00000000 ");
	EXPECT_EQ (lines[first + 3], "");
	EXPECT_EQ (lines[first + 4], "");
	// Nothing follows the two closing line ends, in particular no line for 0x3333.
	EXPECT_EQ (lines.size (), first + 5);
}

TEST_F (CrashReport, ReportsAccumulateInOneFile)
{
	SyntheticException first (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
	SyntheticException second (EXCEPTION_INT_DIVIDE_BY_ZERO, kCodeBytes);
	FCrashHandler::unhandledExceptionFilter (&first.pointers);
	FCrashHandler::unhandledExceptionFilter (&second.pointers);
	std::string text = report ();
	EXPECT_EQ (countOf (text, std::string (67, '=')), 2u);
	// The first report stays in front, so new ones are appended.
	EXPECT_LT (text.find ("C0000005 ACCESS_VIOLATION"), text.find ("C0000094 INT_DIVIDE_BY_ZERO"));
}

// A documents folder whose name the code page cannot hold (a Cyrillic or
// Japanese user name on a Western system) still gets the report.
TEST_F (CrashReport, TheReportReachesADocumentsFolderBeyondTheCodePage)
{
	for (const char* user : {"\u041F\u043E\u043B\u044C\u0437\u043E\u0432\u0430\u0442\u0435\u043B\u044C", "\u30E6\u30FC\u30B6\u30FC"})
	{
		SCOPED_TRACE (user);
		std::string home = root + "/" + user;
		fs::create_directories (home);
		winposix::testing::setSpecialFolderRoot (home.c_str ());
		// The folder is looked up at installation, so the handler has to be installed again to see
		// the new root.
		removeCrashHandler ();
		installCrashHandler ();
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		fs::path report = fs::path (home) / "Documents" / "Zelmorith" / "CrashDumps" / fs::path (programPath ()).filename ();
		EXPECT_TRUE (fs::exists (report));
		EXPECT_NE (readFile (report).find ("C0000005 ACCESS_VIOLATION"), std::string::npos);
	}
}

TEST_F (CrashReport, ContextPartsThatAreMissingAreLeftOut)
{
	SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
	// The other parts still hold zeros in memory. They must be left out because their flags are
	// missing, not be printed as zeros.
	fault.context.ContextFlags = CONTEXT_CONTROL;
	FCrashHandler::unhandledExceptionFilter (&fault.pointers);
	std::string text = report ();
	EXPECT_EQ (text.find ("Registers:"), std::string::npos);
	EXPECT_EQ (text.find ("DS= "), std::string::npos);
	EXPECT_EQ (text.find ("Float Save:"), std::string::npos);
	// Without the integer registers the fault line runs straight into the control registers.
	EXPECT_NE (text.find (fs::path (programPath ()).filename ().string () + "EBP="), std::string::npos);
}

TEST_F (CrashReport, SymbolsNameTheFramesImageHelpKnows)
{
	// A C library function has a symbol that can be found, and its own address is its start, so
	// the offset in the report must be +0.
	SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, reinterpret_cast<const void*> (&getpid));
	FrameChain chain;
	fault.context.Rbp = chain.frame (0);
	FCrashHandler::unhandledExceptionFilter (&fault.pointers);
	std::vector<std::string> lines = linesOf (report ());
	size_t header = indexOf (lines, "Address   Frame");
	ASSERT_LT (header + 1, lines.size ());
	EXPECT_TRUE (matches (lines[header + 1], "#  #  *getpid*+0"))
	    << lines[header + 1];
}

TEST_F (CrashReport, UnreadableCodeBytesShowAsQuestionMarks)
{
	// The report reads 32 bytes. Starting at the last 4 readable ones, it must show those 4 and a
	// question mark pair for each of the other 28, without faulting itself.
	ReadableEdge edge;
	uint8* last = edge.lastBytes (4);
	memcpy (last, "\xAA\xBB\xCC\xDD", 4);
	struct Case
	{
		const void* address;
		const char* firstLine;
		const char* secondLine;
	};
	const Case cases[] = {
		{last, "AA BB CC DD ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??", "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??"},
		{nullptr, "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??", "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??"},
		{edge.unreadable (), "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??", "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??"},
	};
	for (const Case& c : cases)
	{
		// Reports are appended and indexOf () finds the first match, so an old report would hide
		// the one under test.
		fs::remove (reportFile ());
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, c.address);
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		std::vector<std::string> lines = linesOf (report ());
		size_t header = indexOf (lines, "Bytes at CS:EIP:");
		ASSERT_LT (header + 2, lines.size ()) << c.address;
		EXPECT_EQ (lines[header + 1], c.firstLine) << c.address;
		EXPECT_EQ (lines[header + 2], c.secondLine) << c.address;
		// Memory outside every image has no module.
		EXPECT_NE (lines[indexOf (lines, "Exception code: C0000005 ACCESS_VIOLATION") + 1].find (" 00:00000000 "),
		           std::string::npos);
	}
}

TEST_F (CrashReport, BogusFramePointersEndTheWalk)
{
	ReadableEdge edge;
	// The three values fail at different points: 0x10 is far too low to be a frame, the second
	// frame cannot be read at all, and of the third only the first word, the caller's frame, is
	// readable while the return address lies in the protected page.
	const uintptr_t bogusFrames[] = {0x10, reinterpret_cast<uintptr_t> (edge.unreadable ()),
	                                 reinterpret_cast<uintptr_t> (edge.lastBytes (8))};
	for (uintptr_t bogus : bogusFrames)
	{
		fs::remove (reportFile ());
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		fault.context.Rbp = bogus;
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		std::vector<std::string> lines = linesOf (report ());
		size_t header = indexOf (lines, "Address   Frame");
		ASSERT_LT (header + 3, lines.size ()) << hex (bogus);
		EXPECT_EQ (lines[header + 1].rfind (hex (reinterpret_cast<uintptr_t> (kCodeBytes)) + "  " + hex (bogus), 0), 0u);
		// The line for the fault itself still shows the bad frame; an empty line right after it
		// means that no caller was taken from that frame.
		EXPECT_EQ (lines[header + 2], "") << hex (bogus);
	}
}

TEST_F (CrashReport, WithoutImageHelpTheFrameChainIsWalked)
{
	// Taken away before the reinstallation, because that is when the entry points are looked up.
	// Missing this one makes the report use its own walk and a different heading.
	winposix::testing::setExportAvailable ("imagehlp.dll", "SymGetSymFromAddr", false);
	removeCrashHandler ();
	installCrashHandler ();
	FrameChain chain;
	ReadableEdge edge;
	// One frame that can be followed and one that cannot be read, which must end the walk after
	// the first line.
	for (uintptr_t frame : {chain.frame (0), reinterpret_cast<uintptr_t> (edge.unreadable ())})
	{
		fs::remove (reportFile ());
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		fault.context.Rbp = frame;
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		std::vector<std::string> lines = linesOf (report ());
		size_t header = indexOf (lines, "Address   Frame     Logical addr  Module");
		ASSERT_LT (header + 1, lines.size ());
		EXPECT_TRUE (matches (lines[header + 1], hex (reinterpret_cast<uintptr_t> (kCodeBytes)) + "  " + hex (frame) +
		                                             "  #:# " + windowsForm (programPath ())))
		    << lines[header + 1];
		EXPECT_EQ (lines[header + 1].find ("  0000:"), std::string::npos);
		// All that follows the line of the fault. This form of the report closes with one empty
		// line, where the form with image help has two.
		std::vector<std::string> rest (lines.begin () + static_cast<long> (header) + 2, lines.end ());
		if (frame == chain.frame (0))
			EXPECT_EQ (rest, (std::vector<std::string> {"00001111  " + hex (chain.frame (1)) + "  0000:00000000 ",
			                                             "00002222  " + hex (chain.frame (2)) + "  0000:00000000 ", ""}));
		else
			EXPECT_EQ (rest, std::vector<std::string> {""});
	}
	// The switch acts on the whole process, so the entry point has to be put back for the tests
	// that follow.
	winposix::testing::setExportAvailable ("imagehlp.dll", "SymGetSymFromAddr", true);
	EXPECT_NE (std::string (winposix::testing::debugOutput ()).find ("IMAGEHLP.DLL or its exported procs not found"),
	           std::string::npos);
}

// Image help is looked up by name when needed, not imported: the handler
// does without each of its image entry points.
TEST_F (CrashReport, ImageHeadersAreReadThroughImageHelpFoundAtRunTime)
{
	// A time stamp that could not be read is printed as 0, padded to the left.
	const std::string zeroStamp = "Timestamp is        0 (";
	const std::string noSection = " 00:00000000 " + windowsForm (programPath ());
	struct Case
	{
		// Each entry point serves one detail. Without ImageLoad only the time stamp is lost,
		// without ImageNtHeader only the section, and the rest of the report must still appear.
		const char* withdrawn;  // null: all there
		bool stampKnown;
		bool sectionKnown;
	} cases[] = {
		{nullptr, true, true},
		{"ImageLoad", false, true},
		{"ImageNtHeader", true, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.withdrawn ? c.withdrawn : "none");
		if (c.withdrawn)
			winposix::testing::setExportAvailable ("imagehlp.dll", c.withdrawn, false);
		removeCrashHandler ();
		installCrashHandler ();
		fs::remove (reportFile ());
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		// Put back before the first assertion, since a fatal failure would leave the test and keep
		// it withdrawn.
		if (c.withdrawn)
			winposix::testing::setExportAvailable ("imagehlp.dll", c.withdrawn, true);
		std::vector<std::string> lines = linesOf (report ());
		ASSERT_GT (lines.size (), 8u);
		// rfind answers 0 exactly when the line starts with the zero stamp, so a result other than
		// 0 means a real stamp was printed.
		EXPECT_EQ (lines[4].rfind (zeroStamp, 0) != 0, c.stampKnown) << lines[4];
		EXPECT_EQ (lines[8].find (noSection) == std::string::npos, c.sectionKnown) << lines[8];
	}
}

// A fault may have broken the heap: the documents folder and image help are
// found when the handler is installed, and the filter looks up neither.
TEST_F (CrashReport, TheDocumentsFolderAndImageHelpAreFoundWhenTheHandlerIsInstalled)
{
	// Afterwards the shell can name no documents folder, and image help has
	// withdrawn its entry points.
	std::string file = root + "/not-a-folder";
	// A plain file where the root should be: no folder can be created below it.
	std::ofstream (file) << "x";
	winposix::testing::setSpecialFolderRoot (file.c_str ());
	const char* entries[] = {"ImageNtHeader", "SymInitialize", "StackWalk", "SymGetSymFromAddr"};
	for (const char* entry : entries)
		winposix::testing::setExportAvailable ("imagehlp.dll", entry, false);
	SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, reinterpret_cast<const void*> (&getpid));
	FrameChain chain;
	fault.context.Rbp = chain.frame (0);
	FCrashHandler::unhandledExceptionFilter (&fault.pointers);
	// The report is already written, so the entry points can go back before anything is checked.
	for (const char* entry : entries)
		winposix::testing::setExportAvailable ("imagehlp.dll", entry, true);
	winposix::testing::setSpecialFolderRoot (root.c_str ());

	std::vector<std::string> lines = linesOf (report ());
	size_t header = indexOf (lines, "Address   Frame");
	ASSERT_LT (header + 1, lines.size ()) << "the report is in the folder found at installation";
	EXPECT_TRUE (matches (lines[header + 1], "#  #  *getpid*+0")) << lines[header + 1];
	// A search made during the fault would have failed and left this message in the debug output.
	EXPECT_EQ (std::string (winposix::testing::debugOutput ()).find ("IMAGEHLP.DLL"), std::string::npos);
}

TEST_F (CrashReport, AMidnightHourPrintsNoDigits)
{
	const char* savedZone = getenv ("TZ");
	// Copied because the setenv below may invalidate the pointer that getenv returned.
	std::string saved = savedZone ? savedZone : "";
	// The second round is for a clock that passes the full hour between the choice of the zone and
	// the report.
	for (int attempt = 0; attempt < 2; attempt++)
	{
		// A zone in which it is now between 0:00 and 0:59.
		time_t now = time (nullptr);
		struct tm utc {};
		gmtime_r (&now, &utc);
		// In a POSIX zone a positive number lies west of Greenwich and is subtracted. At 14:25 UTC
		// "MID+14" makes the local time 0:25.
		std::string zone = "MID+" + std::to_string (utc.tm_hour);
		setenv ("TZ", zone.c_str (), 1);
		tzset ();
		fs::remove (reportFile ());
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		time_t after = time (nullptr);
		struct tm utcAfter {};
		gmtime_r (&after, &utcAfter);
		if (utcAfter.tm_hour != utc.tm_hour)
			continue;  // the hour turned meanwhile
		char expected[64];
		// With the example of 0:25 the banner ends in " :25": a space where the hour would be, the
		// colon and two digits.
		snprintf (expected, sizeof (expected), " :%02d", utc.tm_min);
		std::string banner = linesOf (report ())[2];
		EXPECT_TRUE (matches (banner, "* - %.%.% :%")) << banner;
		EXPECT_EQ (banner.substr (banner.size () - 4), expected);
		break;
	}
	// A variable that was not set before is removed again; setting it to an empty text would not
	// be the same.
	if (savedZone)
		setenv ("TZ", saved.c_str (), 1);
	else
		unsetenv ("TZ");
	tzset ();
}

TEST_F (CrashReport, WithoutDocumentsFolderTheReportGoesBesideTheProgram)
{
	// Nothing can be made under a root that is a file; the program's own file
	// is in use, so no report is written either, and the filter passes on.
	std::string file = root + "/not-a-folder";
	std::ofstream (file) << "x";
	winposix::testing::setSpecialFolderRoot (file.c_str ());
	removeCrashHandler ();
	installCrashHandler ();
	SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
	// The name of this program has no extension to replace, so the report beside it would be the
	// program file itself. The size shows that nothing was appended.
	auto sizeBefore = fs::file_size (programPath ());
	EXPECT_EQ (FCrashHandler::unhandledExceptionFilter (&fault.pointers), EXCEPTION_EXECUTE_HANDLER);
	EXPECT_EQ (fs::file_size (programPath ()), sizeBefore);
	EXPECT_FALSE (fs::exists (reportFile ()));
}

TEST (FCrashHandler, ExceptionNames)
{
	struct Case
	{
		uint32 code;
		const char* name;
	};
	const Case cases[] = {
		{0xC0000005, "ACCESS_VIOLATION"},   {0x80000001, "GUARD_PAGE"},          {0x80000003, "BREAKPOINT"},
		{0x80000004, "SINGLE_STEP"},        {0xC000001D, "ILLEGAL_INSTRUCTION"}, {0xC000008C, "ARRAY_BOUNDS_EXCEEDED"},
		{0xC000008F, "FLT_INEXACT_RESULT"}, {0xC0000094, "INT_DIVIDE_BY_ZERO"},  {0xC00000FD, "STACK_OVERFLOW"},
		{0xC0000026, "INVALID_DISPOSITION"}, {0xC0000096, "PRIV_INSTRUCTION"},
	};
	for (const Case& c : cases)
		EXPECT_STREQ (FCrashHandler::exceptionName (c.code), c.name) << std::hex << c.code;

	// Outside the table, the system's text for the code, or nothing.
	std::string text = FCrashHandler::exceptionName (0xC0000409);
	// The wording comes from the system, so only one word of it is looked for.
	EXPECT_NE (text.find ("buffer"), std::string::npos) << text;
	EXPECT_STREQ (FCrashHandler::exceptionName (0xE0001234), "");
}

TEST_F (CrashReport, UnhandledFilterPassesThePreviousFiltersAnswer)
{
	int code = runInChild ([] {
		// Static, so that the filter below can count without a capture; only a lambda without
		// captures converts to the function pointer the system takes.
		static LONG calls = 0;
		removeCrashHandler ();
		// The two different answers show that the handler asks the previous filter each time and
		// passes its result on unchanged.
		SetUnhandledExceptionFilter ([] (EXCEPTION_POINTERS*) -> LONG { return ++calls == 1 ? EXCEPTION_CONTINUE_SEARCH : 7; });
		installCrashHandler ();
		installCrashHandler ();  // once only: not chained to itself
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		if (FCrashHandler::unhandledExceptionFilter (&fault.pointers) != EXCEPTION_CONTINUE_SEARCH)
			return 1;
		if (FCrashHandler::unhandledExceptionFilter (&fault.pointers) != 7)
			return 2;
		removeCrashHandler ();
		// The previous filter is back.
		LPTOP_LEVEL_EXCEPTION_FILTER current = SetUnhandledExceptionFilter (nullptr);
		// The third call is the direct one here. Had the second installation chained the handler
		// to itself, the count or the answers would differ.
		if (!current || current (&fault.pointers) != 7 || calls != 3)
			return 3;
		return 0;
	});
	EXPECT_EQ (code, 0);
}

TEST (ICrashCallbackRegistry, IsFoundByItsInterfaceID)
{
	// 32 hex digits and the terminating null.
	char8 text[33];
	ICrashCallbackRegistry::iid.toString (text);
	EXPECT_STREQ (text, "05C15D6C3EA341C1B41A86E441AC35FE");
	FUnknown* unknown = ClassFactory::instance ()->createInstance ("05C15D6C3EA341C1B41A86E441AC35FE");
	ASSERT_NE (unknown, nullptr);
	ICrashCallbackRegistry* registry = nullptr;
	ASSERT_EQ (unknown->queryInterface (ICrashCallbackRegistry::iid, reinterpret_cast<void**> (&registry)), kResultOk);
	// The same static object each time, which references do not destroy.
	EXPECT_EQ (ClassFactory::instance ()->createInstance ("05C15D6C3EA341C1B41A86E441AC35FE"), unknown);
	// Gives back three references: two from createInstance and one from queryInterface. The
	// registry is used once more below, so it must still exist at a count that would delete an
	// ordinary object.
	for (int i = 0; i < 3; i++)
		unknown->release ();
	// A null callback is refused.
	EXPECT_EQ (registry->registerCallback (nullptr), false);
}

namespace {

// Counts the crashes it receives and keeps the last pointers.
class CountingCallback: public ICrashCallback
{
public:
	tresult queryInterface (const uint8*, void** obj) override
	{
		*obj = nullptr;
		// Offers no interface at all, and the out pointer is null in that case.
		return kNoInterface;
	}
	// The callbacks are static objects, so counting references has no meaning for them and the
	// results are constant.
	uint32 addRef () override { return 1; }
	uint32 release () override { return 1; }
	void onCrash (_EXCEPTION_POINTERS* pointers) override
	{
		calls++;
		last = pointers;
	}

	int calls = 0;
	_EXCEPTION_POINTERS* last = nullptr;
};

ICrashCallbackRegistry* callbackRegistry ()
{
	FUnknown* unknown = ClassFactory::instance ()->createInstance ("05C15D6C3EA341C1B41A86E441AC35FE");
	ICrashCallbackRegistry* registry = nullptr;
	// The result stays null when the class or the interface is not found; the caller checks for
	// that.
	if (unknown)
		unknown->queryInterface (ICrashCallbackRegistry::iid, reinterpret_cast<void**> (&registry));
	return registry;
}

} // namespace

TEST_F (CrashReport, TheCallbackReplacesTheReport)
{
	int code = runInChild ([this] {
		// Static because the registry keeps the pointer after the call that registers it.
		static CountingCallback callback;
		static CountingCallback second;
		ICrashCallbackRegistry* registry = callbackRegistry ();
		if (!registry || !registry->registerCallback (&callback))
			return 1;
		// There is room for one callback; a second is refused and does not replace the first.
		if (registry->registerCallback (&second))
			return 2;
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		if (FCrashHandler::unhandledExceptionFilter (&fault.pointers) != EXCEPTION_EXECUTE_HANDLER)
			return 3;
		// The callback receives the very pointers given to the filter, and no report file is
		// written beside it.
		if (callback.calls != 1 || callback.last != &fault.pointers || second.calls != 0 || fs::exists (reportFile ()))
			return 4;
		// The guarded filter calls it, then the unhandled filter calls it again,
		// and the user is still warned.
		FCrashHandler::guardedExceptionFilter (&fault.pointers);
		// The one call so far and two more make 3. The warning still appears although there is no
		// file to point to.
		if (callback.calls != 3 || winposix::testing::messageBoxes ().size () != 1 || fs::exists (reportFile ()))
			return 5;
		// A breakpoint reaches the callback only.
		SyntheticException breakpoint (EXCEPTION_BREAKPOINT, kCodeBytes);
		FCrashHandler::guardedExceptionFilter (&breakpoint.pointers);
		if (callback.calls != 4 || winposix::testing::messageBoxes ().size () != 1)
			return 6;
		return 0;
	});
	EXPECT_EQ (code, 0);
}

TEST_F (CrashReport, GuardedFilterIgnoresBreakpointsAndSingleSteps)
{
	for (DWORD code : {EXCEPTION_BREAKPOINT, EXCEPTION_SINGLE_STEP})
	{
		SyntheticException fault (code, kCodeBytes);
		// The answer is the same as for other exceptions; what is missing is the report and the
		// warning.
		EXPECT_EQ (FCrashHandler::guardedExceptionFilter (&fault.pointers), EXCEPTION_EXECUTE_HANDLER);
	}
	EXPECT_TRUE (winposix::testing::messageBoxes ().empty ());
	EXPECT_FALSE (fs::exists (reportFile ()));

	// The unhandled filter reports every exception, breakpoints too.
	SyntheticException breakpoint (EXCEPTION_BREAKPOINT, kCodeBytes);
	FCrashHandler::unhandledExceptionFilter (&breakpoint.pointers);
	EXPECT_NE (report ().find ("Exception code: 80000003 BREAKPOINT"), std::string::npos);
}

TEST_F (CrashReport, GuardedFilterReportsAndWarnsEachTimeWhileTheUserSaysOK)
{
	winposix::testing::answerMessageBoxes ({IDOK});
	for (int i = 0; i < 2; i++)
	{
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		EXPECT_EQ (FCrashHandler::guardedExceptionFilter (&fault.pointers), EXCEPTION_EXECUTE_HANDLER);
	}
	EXPECT_EQ (countOf (report (), std::string (67, '=')), 2u);

	// The whole text is compared, as it has to name both the application and the path of the
	// report that was just written.
	std::string expected = "A serious problem has occurred: Please try to save your project under another name and "
	                       "then restart Trackloft. If this problem persists please contact Zelmorith Technical "
	                       "Support with a description of what you do to create this problem, and the created file " +
	                       windowsReportPath () +
	                       ".\n\nClick 'OK' to be informed about further occurences of serious problems, or 'Cancel' "
	                       "to suppress these warnings in case of cascading warnings!";
	std::vector<winposix::testing::MessageBoxRecord> boxes = winposix::testing::messageBoxes ();
	ASSERT_EQ (boxes.size (), 2u);
	for (const auto& box : boxes)
	{
		EXPECT_EQ (box.owner, nullptr);
		EXPECT_EQ (box.type, 0x40011u);
		EXPECT_EQ (box.caption, u"Error");  // the system's caption for none
		// The expected text is plain ASCII, so each 16-bit character can simply be narrowed.
		EXPECT_EQ (std::string (box.text.begin (), box.text.end ()), expected);
	}
}

TEST_F (CrashReport, CancelSuppressesLaterGuardedReportsButNotUnhandledOnes)
{
	int code = runInChild ([this] {
		winposix::testing::answerMessageBoxes ({IDCANCEL});
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		FCrashHandler::guardedExceptionFilter (&fault.pointers);
		// Two further exceptions after the cancel must add neither a box nor a report, so both
		// counts below are still 1.
		for (int i = 0; i < 2; i++)
			if (FCrashHandler::guardedExceptionFilter (&fault.pointers) != EXCEPTION_EXECUTE_HANDLER)
				return 1;
		if (winposix::testing::messageBoxes ().size () != 1 || countOf (report (), std::string (67, '=')) != 1)
			return 2;
		FCrashHandler::unhandledExceptionFilter (&fault.pointers);
		// The user's choice silences the guarded filter only: the unhandled one appends a second
		// report.
		return countOf (report (), std::string (67, '=')) == 2 ? 0 : 3;
	});
	EXPECT_EQ (code, 0);
}

TEST_F (CrashReport, ATranslationThatTakesOtherArgumentsFallsBackToTheKey)
{
	const char16* key = FCrashHandler::seriousProblemText.key;
	const char16* saved = FCrashHandler::seriousProblemText.translation;
	struct Case
	{
		const char16* translation;
		bool used;
	};
	// The translation is used as a format for two strings, so any other use of arguments would
	// read them wrongly. Flags, a fixed width or precision and "%%" take no further argument and
	// are allowed. Refused are another type, one string too many or too few, numbered arguments,
	// "%n", a width taken from the arguments and a lone "%" at the end.
	const Case cases[] = {
		{u"Schwerer Fehler: %s neu starten, Datei %s.", true},
		{u"Schwerer Fehler: %-12s neu starten, Datei %.40s, 100%% sicher.", true},
		{u"Schwerer Fehler: %d neu starten, Datei %s.", false},
		{u"Schwerer Fehler: %s neu starten, Datei %s, %s.", false},
		{u"Schwerer Fehler: %s neu starten.", false},
		{u"Schwerer Fehler: %2$s neu starten, Datei %1$s.", false},
		{u"Schwerer Fehler: %s neu starten, Datei %s%n.", false},
		{u"Schwerer Fehler: %*s neu starten, Datei %s.", false},
		{u"Schwerer Fehler: %s neu starten, Datei %s %", false},
	};
	for (const Case& c : cases)
	{
		winposix::testing::clearMessageBoxes ();
		FCrashHandler::seriousProblemText.translation = c.translation;
		SyntheticException fault (EXCEPTION_ACCESS_VIOLATION, kCodeBytes);
		FCrashHandler::guardedExceptionFilter (&fault.pointers);
		std::vector<winposix::testing::MessageBoxRecord> boxes = winposix::testing::messageBoxes ();
		ASSERT_EQ (boxes.size (), 1u);
		std::u16string text = boxes[0].text;
		std::u16string translatedStart = u"Schwerer Fehler: ";
		// The first 32 characters of the key, "A serious problem has occurred: ", come before
		// anything is inserted, so they appear unchanged in the box.
		std::u16string keyStart (key, 32);
		EXPECT_EQ (text.rfind (c.used ? translatedStart : keyStart, 0), 0u)
		    << std::string (text.begin (), text.end ());
		EXPECT_NE (text.find (u"Trackloft"), std::u16string::npos);
	}
	// The text is a static object shared with the other tests, which expect the wording of the
	// key.
	FCrashHandler::seriousProblemText.translation = saved;
}

// --- Real faults in a child process

namespace {

// Large frames, so that the stack ends after some hundred of them and the
// report (written through to the disk line by line) stays short.
__attribute__ ((noinline)) int recurseDeeply (int depth)
{
	// With frames of 64 KiB a stack of 8 MiB ends after about 128 calls. Volatile keeps the array
	// from being optimised away.
	volatile char block[64 * 1024];
	block[0] = static_cast<char> (depth);
	// The addition after the call keeps the recursion from being turned into a loop, which would
	// never use up the stack.
	return depth < 0 ? 0 : recurseDeeply (depth + 1) + block[0];
}

// Faults as the scenario says, in a frame of its own that keeps its frame
// pointer, so that the report's call stack has a frame to start from.
__attribute__ ((noinline, optimize ("no-omit-frame-pointer"))) void faultAsAsked (const std::string& what)
{
	// In assembly, so that the sanitizers do not stop these first.
	if (what == "null-write")
		asm volatile ("movl $1, (%0)" : : "r"(static_cast<int*> (nullptr)) : "memory");
	else if (what == "null-call")
	{
		// Volatile forces a real call through the pointer; a call known to go to null could
		// otherwise be dropped or replaced.
		void (*volatile function) () = nullptr;
		function ();
	}
	else if (what == "breakpoint")
		asm volatile ("int3");
	else if (what == "divide")
		asm volatile ("xorl %%ecx, %%ecx\n\tmovl $7, %%eax\n\tcltd\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
	else if (what == "overflow")
		recurseDeeply (0);
}

} // namespace

// Run as a child by the tests below (the program under another name): installs
// the handler and faults as the environment says.
TEST (FCrashHandlerChild, FaultsAsAsked)
{
	const char* scenario = getenv (kChildScenario);
	// In an ordinary run of all tests the variable is missing, and the program must not crash
	// itself.
	if (!scenario)
		GTEST_SKIP () << "runs only as the child process of a crash test";
	// Comes before the installation, which looks up the folder.
	winposix::testing::setSpecialFolderRoot (getenv (kChildRoot));
	UApplication::setApplicationName (u"Crashy");
	UApplication::setVersion (u"9.8", u"7");
	installCrashHandler ();
	faultAsAsked (scenario);
	// Reached only if the fault had no effect. The child then ends with the exit code of a failed
	// test, which the parent compares with the one it expects.
	FAIL () << "the fault did not end the process";
}

namespace {

// The test program under another name in a folder of its own, run as the
// child above.
class CrashingChild : public ::testing::Test
{
protected:
	void SetUp () override
	{
		char pattern[] = "/tmp/crashchild-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		folder = pattern;
	}
	void TearDown () override { fs::remove_all (folder); }

	std::string placeProgram (const std::string& name)
	{
		fs::path target = fs::path (folder) / name;
		std::error_code error;
		// A link avoids copying the whole program and still gives it the new name, from which the
		// report's name is taken. Linking fails when the folder lies on another file system, and
		// then the file is copied.
		fs::create_hard_link (programPath (), target, error);
		if (error)
			fs::copy_file (programPath (), target);
		return target.string ();
	}

	// Answers the child's wait status.
	int run (const std::string& program, const std::string& scenario, const std::string& root)
	{
		std::vector<std::string> environment = {std::string (kChildScenario) + "=" + scenario,
		                                        std::string (kChildRoot) + "=" + root};
		// Inherited GTEST_ variables could change which tests the child runs or where it writes
		// results, and older scenario values would compete with the two set above.
		for (char** e = environ; *e; e++)
			if (strncmp (*e, "TRACKLOFT_CRASH_", 16) != 0 && strncmp (*e, "GTEST_", 6) != 0)
				environment.push_back (*e);
		// Collected only once the list is complete: a growing vector moves its strings, and
		// pointers taken earlier would be left dangling.
		std::vector<char*> envp;
		for (std::string& e : environment)
			envp.push_back (e.data ());
		envp.push_back (nullptr);
		std::string filter = "--gtest_filter=FCrashHandlerChild.FaultsAsAsked";
		char* argv[] = {const_cast<char*> (program.c_str ()), filter.data (), nullptr};
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init (&actions);
		// Output and error messages are thrown away, so the provoked crashes do not clutter the
		// output of the test run.
		posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
		posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
		pid_t child = 0;
		// Returns an error number directly and 0 on success.
		int failed = posix_spawn (&child, program.c_str (), &actions, nullptr, argv, envp.data ());
		posix_spawn_file_actions_destroy (&actions);
		// -1 does not count as a normal exit for WIFEXITED, so the callers' check fails for a
		// child that was never started.
		if (failed)
			return -1;
		int status = 0;
		waitpid (child, &status, 0);
		return status;
	}

	std::string folder;
};

} // namespace

TEST_F (CrashingChild, FaultsAreReportedInTheCrashFolderUnderTheProgramsName)
{
	std::string program = placeProgram ("Crashy.exe");
	std::string root = folder + "/home";
	fs::create_directory (root);
	// The three-letter extension of the program is replaced by LOG.
	fs::path log = fs::path (root) / "Documents" / "Zelmorith" / "CrashDumps" / "Crashy.LOG";
	struct Case
	{
		const char* scenario;
		const char* exceptionLine;
	};
	const Case cases[] = {
		{"null-write", "Exception code: C0000005 ACCESS_VIOLATION"},
		{"null-call", "Exception code: C0000005 ACCESS_VIOLATION"},
		{"breakpoint", "Exception code: 80000003 BREAKPOINT"},
		{"divide", "Exception code: C0000094 INT_DIVIDE_BY_ZERO"},
		{"overflow", "Exception code: C00000FD STACK_OVERFLOW"},
	};
	// All scenarios write to the same file, so the number of banners has to grow by one with each
	// run.
	size_t reports = 0;
	for (const Case& c : cases)
	{
		int status = run (program, c.scenario, root);
		ASSERT_TRUE (WIFEXITED (status)) << c.scenario << " status " << status;
		// Takes the eight digits behind "Exception code: ", which is 16 characters long. The
		// process ends with the exception code, of which the wait status keeps only the low 8
		// bits: C0000005 gives 5 and C0000094 gives 148.
		std::string code = std::string (c.exceptionLine).substr (16, 8);
		EXPECT_EQ (WEXITSTATUS (status), static_cast<int> (std::stoul (code, nullptr, 16) & 0xFF)) << c.scenario;

		// Each report is appended after the ones before.
		std::string text = readFile (log);
		ASSERT_EQ (countOf (text, std::string (67, '=')), ++reports) << c.scenario;
		std::vector<std::string> lines = linesOf (text.substr (text.rfind (std::string (67, '='))));
		EXPECT_EQ (lines[1].rfind ("Crashy 9.8 Build 7 - ", 0), 0u) << lines[1];
		EXPECT_NE (indexOf (lines, c.exceptionLine), lines.size ()) << c.scenario;
		EXPECT_NE (indexOf (lines, "Registers:"), lines.size ()) << c.scenario;
		EXPECT_NE (indexOf (lines, "Float Save:"), lines.size ()) << c.scenario;
		size_t stack = indexOf (lines, "Address   Frame");
		ASSERT_LT (stack + 1, lines.size ()) << c.scenario;
		EXPECT_TRUE (matches (lines[stack + 1], "#  #  *")) << c.scenario;
		if (std::string (c.scenario) == "null-call")
		{
			size_t bytes = indexOf (lines, "Bytes at CS:EIP:");
			ASSERT_LT (bytes + 1, lines.size ());
			// The call went to address 0, so the instruction pointer is 0 and no code bytes can be
			// read there.
			EXPECT_EQ (lines[bytes + 1], "?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ?? ??");
		}
		if (std::string (c.scenario) == "null-write")
		{
			// The faulting instruction lies in the program's code.
			size_t exception = indexOf (lines, c.exceptionLine);
			// The star takes the folder in front of the name, which differs from run to run.
			EXPECT_TRUE (matches (lines[exception + 1], "Fault address:  # #:# *\\Crashy.exe")) << lines[exception + 1];
			EXPECT_EQ (lines[exception + 1].find (" 00:"), std::string::npos) << lines[exception + 1];
		}
	}
}

TEST_F (CrashingChild, ReportNamesFollowTheProgramsExtension)
{
	struct Case
	{
		const char* program;
		const char* report;
	};
	// The extensions of three letters become LOG, while the one of two letters stays and the
	// report bears the program's full name.
	const Case cases[] = {{"Crashy.exe", "Crashy.LOG"}, {"Crashy.bin", "Crashy.LOG"}, {"Crashy.ab", "Crashy.ab"}};
	for (const Case& c : cases)
	{
		// A root for each program, since two of the cases write a report of the same name.
		std::string root = folder + "/home-" + c.program;
		fs::create_directory (root);
		int status = run (placeProgram (c.program), "null-write", root);
		EXPECT_TRUE (WIFEXITED (status)) << c.program;
		EXPECT_TRUE (fs::exists (fs::path (root) / "Documents" / "Zelmorith" / "CrashDumps" / c.report)) << c.program;
	}
}

TEST_F (CrashingChild, WithoutDocumentsFolderTheReportLiesBesideTheProgram)
{
	std::string program = placeProgram ("Crashy.exe");
	std::string rootFile = folder + "/home-is-a-file";
	// No documents folder can be made below a plain file.
	std::ofstream (rootFile) << "x";
	int status = run (program, "null-write", rootFile);
	ASSERT_TRUE (WIFEXITED (status));
	// The program has an extension here, so the report gets a name of its own and can be written
	// next to the running program.
	std::string text = readFile (fs::path (folder) / "Crashy.LOG");
	EXPECT_NE (text.find ("Exception code: C0000005 ACCESS_VIOLATION"), std::string::npos);
}
