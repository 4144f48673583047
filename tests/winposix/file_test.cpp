/*
 * Checks the Win32 file calls against real files on a Linux host: opening, sharing, seeking,
 * moving, replacing, listing, times, locks and error codes. The fixture gives each test a private
 * folder and two views of it, Windows paths for the calls under test and host paths to prepare
 * files and look at results without those calls. Handles opened through the fixture are recorded
 * and closed after the test. Many tests run a table of cases, setting the last error before each
 * call so that an old value cannot pass for a new one. Some switch on faults through
 * winposix::testing and must switch them off again.
 */
#include "../../winposix/src/paths.h"

#include <windows.h>
#include <winposix/testing.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/statvfs.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace file_test {

namespace {

std::string narrow (const std::u16string& text)
{
	std::string out;
	// Characters beyond ASCII become question marks, two of them for a surrogate pair. That is
	// enough for messages and for comparing the ASCII names used here.
	for (char16_t c : text)
		out += c < 0x80 ? static_cast<char> (c) : '?';
	return out;
}

// Real files in a private folder under /tmp, seen through drive Z:.
struct Files : ::testing::Test
{
	std::string root;
	// Handles the fixture still owns. A test that closes one itself has to take it out of this
	// list.
	std::vector<HANDLE> handles;

	void SetUp () override
	{
		char pattern[] = "/tmp/winposix-files-XXXXXX";
		ASSERT_NE (mkdtemp (pattern), nullptr);
		root = pattern;
	}
	void TearDown () override
	{
		// Runs even when an ASSERT has left the test early, so handles opened until then are
		// closed too.
		for (HANDLE handle : handles)
			CloseHandle (handle);
		std::filesystem::remove_all (root);
	}

	std::u16string win (const std::string& relative) { return winposix::windowsPath (root + "/" + relative); }
	std::string host (const std::string& relative) { return root + "/" + relative; }

	// Opens through CreateFileW; the handle is closed after the test.
	HANDLE open (const std::string& relative, DWORD access, DWORD share, DWORD disposition, DWORD flags = 0)
	{
		HANDLE handle = CreateFileW (win (relative).c_str (), access, share, nullptr, disposition, flags, nullptr);
		// Failed opens are not recorded, so TearDown never passes INVALID_HANDLE_VALUE to
		// CloseHandle.
		if (handle != INVALID_HANDLE_VALUE)
			handles.push_back (handle);
		return handle;
	}
	void close (HANDLE handle)
	{
		// Taken off the list first, or TearDown would close the handle a second time, when its
		// value may already belong to another one.
		std::erase (handles, handle);
		EXPECT_TRUE (CloseHandle (handle));
	}

	void put (const std::string& relative, const std::string& content)
	{
		// Goes straight to the host, past share modes and attributes. Missing parent folders are
		// made, and an existing file is overwritten.
		std::filesystem::create_directories (std::filesystem::path (host (relative)).parent_path ());
		std::ofstream (host (relative), std::ios::binary) << content;
	}
	std::string get (const std::string& relative)
	{
		// A missing file reads as an empty string; tests that need the difference ask exists as
		// well.
		std::ifstream in (host (relative), std::ios::binary);
		std::stringstream content;
		content << in.rdbuf ();
		return content.str ();
	}
	bool exists (const std::string& relative) { return std::filesystem::exists (host (relative)); }
};

std::string readSome (HANDLE handle, DWORD size)
{
	std::string buffer (size, '\0');
	DWORD read = 0;
	EXPECT_TRUE (ReadFile (handle, buffer.data (), size, &read, nullptr));
	// Cut to what was really read, so at the end of the file the answer is empty.
	buffer.resize (read);
	return buffer;
}

bool writeText (HANDLE handle, const std::string& text)
{
	DWORD written = 0;
	BOOL ok = WriteFile (handle, text.data (), static_cast<DWORD> (text.size ()), &written, nullptr);
	// A short write counts as a failure, even when the call itself reports success.
	return ok && written == text.size ();
}

int64_t position (HANDLE handle)
{
	LARGE_INTEGER zero, now;
	zero.QuadPart = 0;
	// Moving by zero from the current place answers the position without changing it.
	EXPECT_TRUE (SetFilePointerEx (handle, zero, &now, FILE_CURRENT));
	return now.QuadPart;
}

constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

TEST_F (Files, CreationDispositionsAsWindowsDefinesThem)
{
	struct Case
	{
		DWORD disposition;
		bool existsBefore;
		bool opens;
		DWORD lastError;
		const char* contentAfter;  // null: no file afterwards
	};
	const Case cases[] = {
		{CREATE_NEW, false, true, 0, ""},
		{CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
		{CREATE_ALWAYS, false, true, 0, ""},
		{CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
		{OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
		{OPEN_EXISTING, true, true, 0, "old"},
		{OPEN_ALWAYS, false, true, 0, ""},
		{OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
		{TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
		{TRUNCATE_EXISTING, true, true, 0, ""},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		// Each case gets a file of its own. The handles stay open without sharing until the test
		// ends, so a reused name would meet a sharing violation.
		std::string name = "case" + std::to_string (n++);
		if (c.existsBefore)
			put (name, "old");
		// An arbitrary value that must not survive: where the table says 0, a successful open has
		// to have cleared the last error itself.
		SetLastError (12345);
		HANDLE handle = open (name, kReadWrite, 0, c.disposition);
		EXPECT_EQ (handle != INVALID_HANDLE_VALUE, c.opens) << name;
		EXPECT_EQ (GetLastError (), c.lastError) << name;
		EXPECT_EQ (exists (name), c.contentAfter != nullptr) << name;
		if (c.contentAfter)
		{
			EXPECT_EQ (get (name), c.contentAfter) << name;
		}
	}
	SetLastError (0);
	// 0 is none of the dispositions, so the call is refused before any file matters.
	EXPECT_EQ (open ("x", GENERIC_READ, 0, 0), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}

TEST_F (Files, OpenFailuresGiveTheWin32Codes)
{
	put ("file.txt", "data");
	put ("locked.txt", "data");
	// Taking the write bits away makes the file read-only for the Win32 calls as well.
	chmod (host ("locked.txt").c_str (), 0444);
	std::filesystem::create_directory (host ("folder"));
	struct Case
	{
		std::u16string path;
		DWORD access;
		DWORD disposition;
		DWORD error;
	};
	// A missing last part gives FILE_NOT_FOUND, a missing or unusable folder before it
	// PATH_NOT_FOUND. CREATE_ALWAYS on the locked file is refused even with read access, because
	// it would empty the file. NAME_MAX + 1 characters is one more than the host allows in a name.
	const Case cases[] = {
		{win ("missing.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
		{win ("missing/x.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
		{win ("missing/x.txt"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_PATH_NOT_FOUND},
		{win ("file.txt/x.txt"), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
		{win ("folder"), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
		{win ("folder"), GENERIC_WRITE, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
		{win ("locked.txt"), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
		{win ("locked.txt"), GENERIC_READ, CREATE_ALWAYS, ERROR_ACCESS_DENIED},
		{win (std::string (NAME_MAX + 1, 'n')), GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
		{win ("file.txt") + u"\\", GENERIC_READ, OPEN_EXISTING, ERROR_INVALID_NAME},
		{u"C:\\autoexec.bat", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
		{u"\\\\server\\share\\a.txt", GENERIC_READ, OPEN_EXISTING, ERROR_BAD_NETPATH},
		{u"", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : cases)
	{
		SetLastError (0);
		HANDLE handle = CreateFileW (c.path.c_str (), c.access, 0, nullptr, c.disposition, 0, nullptr);
		EXPECT_EQ (handle, INVALID_HANDLE_VALUE) << narrow (c.path);
		EXPECT_EQ (GetLastError (), c.error) << narrow (c.path);
		// These handles bypass the fixture's open, so one that was opened against expectation is
		// closed here.
		if (handle != INVALID_HANDLE_VALUE)
			CloseHandle (handle);
	}
	// The refused CREATE_ALWAYS must not have emptied the file on its way to the error.
	EXPECT_EQ (get ("locked.txt"), "data");
}

TEST_F (Files, WritesAndReadsBack)
{
	HANDLE file = open ("data.bin", kReadWrite, 0, CREATE_NEW);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	ASSERT_TRUE (writeText (file, "0123456789"));
	EXPECT_EQ (position (file), 10);
	// Reading three bytes from offset 2 gives 234 and leaves the pointer at 5. Two back from the
	// end of ten bytes is 8, where only 89 is left.
	EXPECT_EQ (SetFilePointer (file, 2, nullptr, FILE_BEGIN), 2u);
	EXPECT_EQ (readSome (file, 3), "234");
	EXPECT_EQ (SetFilePointer (file, -2, nullptr, FILE_END), 8u);
	// Asking for more than there is gives what there is, without an error.
	EXPECT_EQ (readSome (file, 100), "89");
	DWORD read = 99;
	char byte;
	SetLastError (0);
	// Reading at the end of the file is a success with zero bytes, and the count of 99 set before
	// must be overwritten.
	EXPECT_TRUE (ReadFile (file, &byte, 1, &read, nullptr));
	EXPECT_EQ (read, 0u);
	EXPECT_EQ (GetLastError (), 0u);
	EXPECT_TRUE (FlushFileBuffers (file));
	EXPECT_EQ (get ("data.bin"), "0123456789");
}

TEST_F (Files, AHandleRefusesWhatItWasNotOpenedFor)
{
	put ("a.txt", "content");
	HANDLE reader = open ("a.txt", GENERIC_READ, kShareAll, OPEN_EXISTING);
	ASSERT_NE (reader, INVALID_HANDLE_VALUE);
	DWORD written = 99;
	SetLastError (0);
	EXPECT_FALSE (WriteFile (reader, "x", 1, &written, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	// The count is set to 0 on failure too, so a caller that looks only at it is not misled.
	EXPECT_EQ (written, 0u);
	SetLastError (0);
	EXPECT_FALSE (SetEndOfFile (reader));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	SetLastError (0);
	EXPECT_FALSE (FlushFileBuffers (reader));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	EXPECT_EQ (get ("a.txt"), "content");

	// Opens beside the reader only because both handles share everything.
	HANDLE writer = open ("a.txt", GENERIC_WRITE, kShareAll, OPEN_EXISTING);
	ASSERT_NE (writer, INVALID_HANDLE_VALUE);
	char buffer[4];
	DWORD read = 99;
	SetLastError (0);
	EXPECT_FALSE (ReadFile (writer, buffer, 4, &read, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	EXPECT_EQ (read, 0u);

	// A handle for the times and size only reads nothing.
	HANDLE query = open ("a.txt", 0, kShareAll, OPEN_EXISTING);
	ASSERT_NE (query, INVALID_HANDLE_VALUE);
	// The file holds "content", seven bytes.
	EXPECT_EQ (GetFileSize (query, nullptr), 7u);
	EXPECT_FALSE (ReadFile (query, buffer, 4, &read, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
}

TEST_F (Files, SeekingPastTheEndThenWritingFillsWithZeros)
{
	HANDLE file = open ("gap.bin", kReadWrite, 0, CREATE_ALWAYS);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	ASSERT_TRUE (writeText (file, "head"));
	EXPECT_EQ (SetFilePointer (file, 100, nullptr, FILE_BEGIN), 100u);
	EXPECT_EQ (GetFileSize (file, nullptr), 4u);  // seeking alone does not grow the file
	ASSERT_TRUE (writeText (file, "tail"));
	EXPECT_EQ (GetFileSize (file, nullptr), 104u);
	// 4 bytes of head, a gap from 4 to 100 that reads as 96 zeros, and 4 bytes of tail make 104.
	EXPECT_EQ (get ("gap.bin"), "head" + std::string (96, '\0') + "tail");
}

TEST_F (Files, SeekingBeforeTheStartFailsAndLeavesThePointer)
{
	put ("f.bin", "0123456789");
	HANDLE file = open ("f.bin", GENERIC_READ, 0, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	ASSERT_EQ (SetFilePointer (file, 4, nullptr, FILE_BEGIN), 4u);

	struct Case
	{
		int64_t distance;
		DWORD method;
	};
	// Measured from pointer 4 in a file of 10 bytes, the targets are -5, 4 - 20 = -16, 10 - 11 =
	// -1 and a hugely negative number for INT64_MIN.
	const Case cases[] = {{-5, FILE_BEGIN}, {-20, FILE_CURRENT}, {-11, FILE_END}, {INT64_MIN, FILE_END}};
	for (const Case& c : cases)
	{
		// The 64-bit form: both halves all ones and a non-zero last error.
		LONG high = static_cast<LONG> (c.distance >> 32);
		SetLastError (0);
		// The distance is passed in two halves: -5 becomes a high half of -1 and a low half of
		// 0xFFFFFFFB.
		DWORD low = SetFilePointer (file, static_cast<LONG> (c.distance), &high, c.method);
		EXPECT_EQ (low, INVALID_SET_FILE_POINTER) << c.distance;
		EXPECT_EQ (static_cast<DWORD> (high), 0xFFFFFFFFu) << c.distance;
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NEGATIVE_SEEK)) << c.distance;
		EXPECT_EQ (position (file), 4);

		LARGE_INTEGER distance, now;
		distance.QuadPart = c.distance;
		SetLastError (0);
		EXPECT_FALSE (SetFilePointerEx (file, distance, &now, c.method));
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NEGATIVE_SEEK));
		EXPECT_EQ (position (file), 4);
	}
	// The 32-bit form.
	SetLastError (0);
	// Without a high half the 32-bit distance is taken as signed, so this is -5 and not a position
	// near 4 GB.
	EXPECT_EQ (SetFilePointer (file, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NEGATIVE_SEEK));
	EXPECT_EQ (position (file), 4);
}

TEST_F (Files, PositionsAndSizesBeyondFourGigabytes)
{
	HANDLE file = open ("big.bin", kReadWrite, 0, CREATE_NEW);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	// A position whose low half is all ones is told from a failure by the last error.
	LONG high = 0;
	// A non-zero start value, because the successful call below has to set the last error to 0:
	// its answer equals INVALID_SET_FILE_POINTER, and nothing else tells the two apart.
	SetLastError (77);
	EXPECT_EQ (SetFilePointer (file, -1, &high, FILE_BEGIN), 0xFFFFFFFFu);
	EXPECT_EQ (high, 0);
	EXPECT_EQ (GetLastError (), 0u);

	high = 1;
	// High half 1 and low half 10 make 4294967296 + 10, which is 0x10000000A.
	EXPECT_EQ (SetFilePointer (file, 10, &high, FILE_BEGIN), 10u);
	EXPECT_EQ (high, 1);
	EXPECT_EQ (position (file), 0x10000000AL);
	// Without the high half such a position cannot be answered.
	SetLastError (0);
	// The position needs more than 32 bits and there is nowhere to put the high half, so the call
	// fails and leaves the pointer where it was.
	EXPECT_EQ (SetFilePointer (file, 0, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
	EXPECT_NE (GetLastError (), 0u);
	EXPECT_EQ (position (file), 0x10000000AL);

	ASSERT_TRUE (SetEndOfFile (file));  // sparse on the host
	DWORD sizeHigh = 0;
	EXPECT_EQ (GetFileSize (file, &sizeHigh), 10u);
	EXPECT_EQ (sizeHigh, 1u);
	LARGE_INTEGER size;
	ASSERT_TRUE (GetFileSizeEx (file, &size));
	EXPECT_EQ (size.QuadPart, 0x10000000AL);
}

TEST_F (Files, SetEndOfFileShrinksAndGrowsAtThePointer)
{
	// Both handles must share reading and writing: this one writes, the second one reads, and each
	// has to allow the other's access.
	HANDLE file = open ("s.bin", kReadWrite, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_NEW);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	ASSERT_TRUE (writeText (file, std::string (100, 'a')));
	HANDLE other = open ("s.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
	ASSERT_NE (other, INVALID_HANDLE_VALUE);
	ASSERT_EQ (SetFilePointer (other, 80, nullptr, FILE_BEGIN), 80u);

	ASSERT_EQ (SetFilePointer (file, 40, nullptr, FILE_BEGIN), 40u);
	ASSERT_TRUE (SetEndOfFile (file));
	EXPECT_EQ (GetFileSize (file, nullptr), 40u);
	// Setting the end does not move the pointer, neither of this handle nor of the other one.
	EXPECT_EQ (position (file), 40);
	// Another handle's pointer may now lie beyond the end; reading there gives nothing.
	EXPECT_EQ (position (other), 80);
	EXPECT_EQ (readSome (other, 10), "");

	ASSERT_EQ (SetFilePointer (file, 60, nullptr, FILE_BEGIN), 60u);
	ASSERT_TRUE (SetEndOfFile (file));
	EXPECT_EQ (GetFileSize (file, nullptr), 60u);
	// The bytes from 40 to 60 were cut off before, and growing the file again must bring zeros,
	// not the old content.
	EXPECT_EQ (get ("s.bin"), std::string (40, 'a') + std::string (20, '\0'));
}

TEST_F (Files, ShareModesHoldBetweenHandles)
{
	struct Case
	{
		DWORD firstAccess, firstShare, secondAccess, secondShare;
		bool secondOpens;
	};
	const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
	// The check runs both ways: each handle's access has to be covered by the other's share mode,
	// whichever was opened first. In the fourth case the second handle may read, but the first
	// one's writing is not in its FILE_SHARE_READ.
	const Case cases[] = {
		{R, SR, R, SR, true},
		{R, SR, W, SR | SW, false},       // the first does not share writing
		{W, 0, R, SR | SW, false},        // the first shares nothing
		{R | W, SR | SW, R, SR, false},   // the second would not share the first's writing
		{R | W, SR | SW, R | W, SR | SW, true},
		{W, SR | SW, R, SR | SW, true},
		{R, 0, 0, 0, true},               // handles for times and size only never clash
		{0, 0, R | W, 0, true},
		{R, SR, DELETE, SR, false},       // deleting needs FILE_SHARE_DELETE
		{R, SR | FILE_SHARE_DELETE, DELETE, SR, true},
	};
	int n = 0;
	for (const Case& c : cases)
	{
		// Where both opens succeed the handles stay open until the test ends, so each case needs a
		// fresh file.
		std::string name = "shared" + std::to_string (n++);
		put (name, "keep");
		HANDLE first = open (name, c.firstAccess, c.firstShare, OPEN_EXISTING);
		ASSERT_NE (first, INVALID_HANDLE_VALUE) << name;
		SetLastError (0);
		HANDLE second = open (name, c.secondAccess, c.secondShare, OPEN_EXISTING);
		EXPECT_EQ (second != INVALID_HANDLE_VALUE, c.secondOpens) << name;
		if (!c.secondOpens)
		{
			EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SHARING_VIOLATION)) << name;
			// Once the first handle is closed, the same open succeeds.
			close (first);
			// Shows that the refusal came from the first handle alone, and that the refused open
			// left no claim behind.
			EXPECT_NE (open (name, c.secondAccess, c.secondShare, OPEN_EXISTING), INVALID_HANDLE_VALUE) << name;
		}
	}
}

TEST_F (Files, ARefusedOpenLeavesTheFileAlone)
{
	put ("keep.txt", "precious");
	HANDLE first = open ("keep.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
	ASSERT_NE (first, INVALID_HANDLE_VALUE);
	// Emptying the file writes it, even through a handle that only reads.
	for (DWORD access : {GENERIC_WRITE, GENERIC_READ})
	{
		SetLastError (0);
		// Spelled in capitals, so the claim has to be found by the file and not by the text of the
		// path.
		EXPECT_EQ (open ("KEEP.TXT", access, kShareAll, CREATE_ALWAYS), INVALID_HANDLE_VALUE) << access;
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SHARING_VIOLATION)) << access;
	}
	EXPECT_EQ (get ("keep.txt"), "precious");
}

TEST_F (Files, OnlyOneOfManyThreadsGetsAnUnsharedFile)
{
	put ("contested.txt", "x");
	constexpr int kThreads = 8;
	for (DWORD disposition : {DWORD (OPEN_EXISTING), DWORD (CREATE_NEW)})
	{
		std::string name = disposition == CREATE_NEW ? "fresh.txt" : "contested.txt";
		std::u16string path = win (name);
		// Each thread writes only its own slot, and the slots are read after the join, so no lock
		// is needed.
		HANDLE got[kThreads];
		DWORD errors[kThreads];
		std::vector<std::thread> threads;
		for (int i = 0; i < kThreads; i++)
			threads.emplace_back ([&, i] {
				got[i] = CreateFileW (path.c_str (), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, 0, nullptr);
				// The last error belongs to the calling thread, so it has to be read here and not
				// after the join.
				errors[i] = GetLastError ();
			});
		for (std::thread& thread : threads)
			thread.join ();
		int winners = 0;
		for (int i = 0; i < kThreads; i++)
		{
			if (got[i] == INVALID_HANDLE_VALUE)
			{
				// With CREATE_NEW the losers meet a file that exists; with OPEN_EXISTING they meet
				// the winner's refusal to share.
				EXPECT_EQ (errors[i], disposition == CREATE_NEW ? static_cast<DWORD> (ERROR_FILE_EXISTS)
				                                                : static_cast<DWORD> (ERROR_SHARING_VIOLATION));
				continue;
			}
			winners++;
			// The winner's handle is kept open. Closed inside the thread, it would let a later
			// thread open the file too.
			handles.push_back (got[i]);
		}
		EXPECT_EQ (winners, 1) << name;
	}
}

TEST_F (Files, DuplicatedHandlesShareOneOpenFile)
{
	HANDLE file = open ("d.txt", kReadWrite, 0, CREATE_NEW);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	HANDLE copy = nullptr;
	// With DUPLICATE_SAME_ACCESS the access argument of 0 is ignored, and the copy may write as
	// the original does.
	ASSERT_TRUE (DuplicateHandle (nullptr, file, nullptr, &copy, 0, FALSE, DUPLICATE_SAME_ACCESS));
	handles.push_back (copy);
	ASSERT_TRUE (writeText (copy, "abc"));
	EXPECT_EQ (position (file), 3);  // one file pointer
	close (file);
	// The open file lives on in the copy, and so does its claim on the file.
	EXPECT_EQ (open ("d.txt", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);
	// Only when the last handle goes is the file free to be opened again.
	close (copy);
	EXPECT_NE (open ("d.txt", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST_F (Files, ShareModesGovernDeletingAndRenaming)
{
	put ("busy.txt", "x");
	HANDLE file = open ("busy.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	SetLastError (0);
	// Deleting and renaming both need FILE_SHARE_DELETE from each open handle, and this one shares
	// only reading.
	EXPECT_FALSE (DeleteFileW (win ("busy.txt").c_str ()));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SHARING_VIOLATION));
	SetLastError (0);
	EXPECT_FALSE (MoveFileW (win ("busy.txt").c_str (), win ("moved.txt").c_str ()));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_SHARING_VIOLATION));
	EXPECT_TRUE (exists ("busy.txt"));

	// A file in use is not replaced by another.
	put ("other.txt", "o");
	SetLastError (0);
	EXPECT_FALSE (MoveFileExW (win ("other.txt").c_str (), win ("busy.txt").c_str (), MOVEFILE_REPLACE_EXISTING));
	// The same obstacle at the target of a move is reported as access denied, not as a sharing
	// violation.
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	close (file);

	file = open ("busy.txt", GENERIC_READ, kShareAll, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	EXPECT_TRUE (MoveFileW (win ("busy.txt").c_str (), win ("moved.txt").c_str ()));
	EXPECT_TRUE (DeleteFileW (win ("moved.txt").c_str ()));
	EXPECT_FALSE (exists ("moved.txt"));
	// The file has been renamed and its name deleted, yet the handle still reaches its content.
	EXPECT_EQ (readSome (file, 5), "x");  // the open handle still reads
}

TEST_F (Files, NamesAreFoundWithoutCase)
{
	put ("Data/Report.TXT", "report");
	HANDLE file = open ("data/report.txt", GENERIC_READ, 0, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	EXPECT_EQ (readSome (file, 10), "report");
	SetLastError (0);
	// CREATE_NEW has to find Report.TXT despite the different case; otherwise the host would hold
	// two files whose names differ only in case.
	EXPECT_EQ (open ("DATA/REPORT.txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_EXISTS));
	// A new file goes into the folder found, under the name as written.
	ASSERT_NE (open ("DATA/New.Txt", GENERIC_WRITE, 0, CREATE_NEW), INVALID_HANDLE_VALUE);
	EXPECT_TRUE (exists ("Data/New.Txt"));
	// Asked of the host, which tells upper from lower case: no second folder was made for the new
	// spelling.
	EXPECT_FALSE (exists ("DATA"));
}

TEST_F (Files, PathsWithSlashesAndRelativePaths)
{
	put ("sub/f.txt", "slash");
	std::u16string forward = win ("sub/f.txt");
	for (char16_t& c : forward)
		if (c == u'\\')
			c = u'/';
	HANDLE file = CreateFileW (forward.c_str (), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	handles.push_back (file);
	EXPECT_EQ (readSome (file, 10), "slash");

	std::string saved = std::filesystem::current_path ();
	// Set through the Win32 call and put back through the standard library, so both have to mean
	// the working directory of the process.
	ASSERT_TRUE (SetCurrentDirectoryW (win ("sub").c_str ()));
	HANDLE relative = CreateFileW (u"rel.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
	ASSERT_NE (relative, INVALID_HANDLE_VALUE);
	handles.push_back (relative);
	HANDLE up = CreateFileW (u"..\\up.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
	ASSERT_NE (up, INVALID_HANDLE_VALUE);
	handles.push_back (up);
	// Put back before the checks and before TearDown removes the folder that was the working
	// directory.
	std::filesystem::current_path (saved);
	EXPECT_TRUE (exists ("sub/rel.txt"));
	EXPECT_TRUE (exists ("up.txt"));
}

TEST_F (Files, WritingToAFullDiskFailsWithDiskFull)
{
	HANDLE full = CreateFileW (u"Z:\\dev\\full", GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, 0, nullptr);
	// On Linux each write to /dev/full fails with ENOSPC, which makes a full disk without filling
	// one; where the device is missing the test is skipped.
	if (full == INVALID_HANDLE_VALUE)
		GTEST_SKIP () << "no /dev/full here";
	handles.push_back (full);
	DWORD written = 99;
	SetLastError (0);
	EXPECT_FALSE (WriteFile (full, "x", 1, &written, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_DISK_FULL));
	EXPECT_EQ (written, 0u);
}

TEST_F (Files, AttributesShowFoldersReadOnlyAndHiddenFiles)
{
	put ("plain.txt", "x");
	put (".hidden", "x");
	std::filesystem::create_directory (host ("folder"));
	DWORD plain = GetFileAttributesW (win ("plain.txt").c_str ());
	EXPECT_EQ (plain & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN), 0u);
	EXPECT_NE (plain, INVALID_FILE_ATTRIBUTES);
	EXPECT_TRUE (GetFileAttributesW (win ("FOLDER").c_str ()) & FILE_ATTRIBUTE_DIRECTORY);
	EXPECT_TRUE (GetFileAttributesW (u"Z:\\") & FILE_ATTRIBUTE_DIRECTORY);
	// The dot in front of the name is enough, no attribute was set.
	EXPECT_TRUE (GetFileAttributesW (win (".hidden").c_str ()) & FILE_ATTRIBUTE_HIDDEN);

	struct Case
	{
		std::string path;
		DWORD error;
	};
	// The missing file itself and a missing folder on the way to it have different codes.
	const Case missing[] = {{"nothing.txt", ERROR_FILE_NOT_FOUND}, {"nothing/x.txt", ERROR_PATH_NOT_FOUND}};
	for (const Case& c : missing)
	{
		SetLastError (0);
		EXPECT_EQ (GetFileAttributesW (win (c.path).c_str ()), INVALID_FILE_ATTRIBUTES) << c.path;
		EXPECT_EQ (GetLastError (), c.error) << c.path;
	}
}

TEST_F (Files, AReadOnlyFileRefusesWritesAndDeletionUntilMadeWritable)
{
	put ("ro.txt", "fixed");
	ASSERT_TRUE (SetFileAttributesW (win ("ro.txt").c_str (), FILE_ATTRIBUTE_READONLY));
	EXPECT_TRUE (GetFileAttributesW (win ("ro.txt").c_str ()) & FILE_ATTRIBUTE_READONLY);
	SetLastError (0);
	EXPECT_EQ (open ("ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	SetLastError (0);
	// The folder allows the deletion on the host, so it is the file's read-only attribute that has
	// to stop it.
	EXPECT_FALSE (DeleteFileW (win ("ro.txt").c_str ()));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	// Reading still works.
	EXPECT_NE (open ("ro.txt", GENERIC_READ, kShareAll, OPEN_EXISTING), INVALID_HANDLE_VALUE);

	// FILE_ATTRIBUTE_NORMAL takes the read-only attribute away, and deletion then works.
	ASSERT_TRUE (SetFileAttributesW (win ("ro.txt").c_str (), FILE_ATTRIBUTE_NORMAL));
	EXPECT_FALSE (GetFileAttributesW (win ("ro.txt").c_str ()) & FILE_ATTRIBUTE_READONLY);
	EXPECT_TRUE (DeleteFileW (win ("ro.txt").c_str ()));
	EXPECT_FALSE (exists ("ro.txt"));
}

TEST_F (Files, DeleteFileErrors)
{
	std::filesystem::create_directory (host ("folder"));
	struct Case
	{
		std::string path;
		DWORD error;
	};
	const Case cases[] = {
		{"missing.txt", ERROR_FILE_NOT_FOUND},
		{"missing/x.txt", ERROR_PATH_NOT_FOUND},
		{"folder", ERROR_ACCESS_DENIED},
	};
	for (const Case& c : cases)
	{
		SetLastError (0);
		EXPECT_FALSE (DeleteFileW (win (c.path).c_str ())) << c.path;
		EXPECT_EQ (GetLastError (), c.error) << c.path;
	}
	EXPECT_TRUE (exists ("folder"));
}

TEST_F (Files, MovingFiles)
{
	put ("a.txt", "A");
	put ("b.txt", "B");
	struct Case
	{
		std::string from, to;
		DWORD flags;
		DWORD error;  // 0: moves
	};
	// The first case fails only for want of MOVEFILE_REPLACE_EXISTING, as the later move with that
	// flag shows. A missing source and a missing folder on either side keep their separate codes.
	const Case cases[] = {
		{"a.txt", "b.txt", 0, ERROR_ALREADY_EXISTS},
		{"missing.txt", "c.txt", 0, ERROR_FILE_NOT_FOUND},
		{"a.txt", "missing/c.txt", 0, ERROR_PATH_NOT_FOUND},
		{"missing/a.txt", "c.txt", 0, ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : cases)
	{
		SetLastError (0);
		EXPECT_FALSE (MoveFileExW (win (c.from).c_str (), win (c.to).c_str (), c.flags)) << c.from << " " << c.to;
		EXPECT_EQ (GetLastError (), c.error) << c.from << " " << c.to;
	}
	EXPECT_EQ (get ("b.txt"), "B");

	EXPECT_TRUE (MoveFileExW (win ("A.TXT").c_str (), win ("b.txt").c_str (), MOVEFILE_REPLACE_EXISTING));
	EXPECT_EQ (get ("b.txt"), "A");
	EXPECT_FALSE (exists ("a.txt"));

	// A new spelling of the same name renames the file to it.
	EXPECT_TRUE (MoveFileW (win ("b.txt").c_str (), win ("B.Txt").c_str ()));
	std::vector<std::string> names;
	for (const auto& entry : std::filesystem::directory_iterator (root))
		names.push_back (entry.path ().filename ());
	// Read from the host, as a caseless lookup would find the file under either spelling. That it
	// is the only entry shows that no copy was left behind.
	EXPECT_EQ (names, std::vector<std::string> {"B.Txt"});
	EXPECT_TRUE (MoveFileW (win ("b.txt").c_str (), win ("B.Txt").c_str ()));  // already so: nothing to do

	std::filesystem::create_directory (host ("dir"));
	EXPECT_TRUE (MoveFileW (win ("dir").c_str (), win ("Dir2").c_str ()));
	EXPECT_TRUE (std::filesystem::is_directory (host ("Dir2")));
}

TEST_F (Files, ReplacingKeepsWhatTheReplacedFileHad)
{
	put ("old.txt", "old");
	put ("new.txt", "new");
	// The two modes differ so that the result shows whose was kept: 0640 comes from the replaced
	// file, while the content comes from the new one.
	chmod (host ("old.txt").c_str (), 0640);
	chmod (host ("new.txt").c_str (), 0644);
	ASSERT_TRUE (SetFileAttributesW (win ("old.txt").c_str (), FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (), nullptr, 0, nullptr, nullptr));
	EXPECT_EQ (get ("old.txt"), "new");
	EXPECT_FALSE (exists ("new.txt"));
	struct stat info {};
	ASSERT_EQ (stat (host ("old.txt").c_str (), &info), 0);
	// The mask drops the file type bits from st_mode.
	EXPECT_EQ (info.st_mode & 07777, 0640u);
	EXPECT_TRUE (GetFileAttributesW (win ("old.txt").c_str ()) & FILE_ATTRIBUTE_HIDDEN);

	// Nothing changes while the replaced file is open without sharing its deletion.
	put ("new.txt", "newer");
	// Lacks FILE_SHARE_DELETE, which replacing needs because the old file has to leave its name.
	HANDLE held = open ("old.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
	ASSERT_NE (held, INVALID_HANDLE_VALUE);
	SetLastError (0);
	EXPECT_FALSE (ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (), nullptr, 0, nullptr, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_UNABLE_TO_REMOVE_REPLACED));
	close (held);
	EXPECT_EQ (get ("old.txt"), "new");
	EXPECT_EQ (get ("new.txt"), "newer");

	SetLastError (0);
	EXPECT_FALSE (ReplaceFileW (win ("missing.txt").c_str (), win ("new.txt").c_str (), nullptr, 0, nullptr, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_NOT_FOUND));
}

// With a backup name the replaced file goes to that name, marks and all, and
// a file there before is replaced.
TEST_F (Files, ReplacingWithABackupNameKeepsTheReplacedFileThere)
{
	put ("old.txt", "old");
	put ("new.txt", "new");
	put ("backup.txt", "stale");
	ASSERT_TRUE (SetFileAttributesW (win ("old.txt").c_str (), FILE_ATTRIBUTE_HIDDEN));
	ASSERT_TRUE (ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (), win ("backup.txt").c_str (), 0,
	                           nullptr, nullptr));
	EXPECT_EQ (get ("old.txt"), "new");
	EXPECT_EQ (get ("backup.txt"), "old");
	EXPECT_FALSE (exists ("new.txt"));
	EXPECT_TRUE (GetFileAttributesW (win ("old.txt").c_str ()) & FILE_ATTRIBUTE_HIDDEN);
	// The mark stays with the old file under its backup name and is also put on the new one.
	EXPECT_TRUE (GetFileAttributesW (win ("backup.txt").c_str ()) & FILE_ATTRIBUTE_HIDDEN);

	// A backup name in a folder that is not there changes nothing.
	put ("new.txt", "newer");
	SetLastError (0);
	EXPECT_FALSE (ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (), win ("none/backup.txt").c_str (),
	                            0, nullptr, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_PATH_NOT_FOUND));
	EXPECT_EQ (get ("old.txt"), "new");
	EXPECT_EQ (get ("new.txt"), "newer");
}

// A replace that stops half way answers as Windows documents: the replaced
// file has left its name (gone, or under the backup name), the replacement
// is still under its own.
TEST_F (Files, AReplaceStoppedHalfWayLeavesTheReplacementUnderItsName)
{
	struct Case
	{
		const char* backup;  // null: none
		DWORD error;
	} cases[] = {
	    {nullptr, ERROR_UNABLE_TO_MOVE_REPLACEMENT},
	    {"backup.txt", ERROR_UNABLE_TO_MOVE_REPLACEMENT_2},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE (c.backup ? c.backup : "no backup");
		put ("old.txt", "old");
		put ("new.txt", "new");
		chmod (host ("old.txt").c_str (), 0640);
		// Arms the fault. It is disarmed straight after the call, before the checks, so that a
		// failing check does not leave it on for other tests.
		winposix::testing::stopFileReplacesHalfWay (1);
		SetLastError (0);
		// Kept in a variable because the call below takes a pointer into it.
		std::u16string backup = c.backup ? win (c.backup) : u"";
		BOOL replaced = ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (),
		                              c.backup ? backup.c_str () : nullptr, 0, nullptr, nullptr);
		// Read before the next call into the library, which might change it.
		DWORD error = GetLastError ();
		winposix::testing::stopFileReplacesHalfWay (0);
		EXPECT_FALSE (replaced);
		EXPECT_EQ (error, c.error);
		EXPECT_FALSE (exists ("old.txt"));
		EXPECT_EQ (get ("new.txt"), "new");
		struct stat info {};
		ASSERT_EQ (stat (host ("new.txt").c_str (), &info), 0);
		EXPECT_EQ (info.st_mode & 07777, 0640u) << "the replacement has taken on what the replaced file had";
		if (c.backup)
			EXPECT_EQ (get (c.backup), "old");
		// The half-done state can be finished by hand: the name is free, so a plain move without
		// the replace flag is enough.
		EXPECT_TRUE (MoveFileExW (win ("new.txt").c_str (), win ("old.txt").c_str (), 0));
		std::filesystem::remove (host ("old.txt"));
		// Does nothing in the round without a backup; removing a missing file is not an error
		// here.
		std::filesystem::remove (host ("backup.txt"));
	}

	put ("a.txt", "A");
	// The first argument counts the moves that fail. The first move below uses it up, so the same
	// move then succeeds.
	winposix::testing::failFileMoves (1, ERROR_ACCESS_DENIED);
	SetLastError (0);
	EXPECT_FALSE (MoveFileExW (win ("a.txt").c_str (), win ("b.txt").c_str (), 0));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
	EXPECT_TRUE (MoveFileExW (win ("a.txt").c_str (), win ("b.txt").c_str (), 0));
	EXPECT_EQ (get ("b.txt"), "A");
}

// Stopped between its steps, a replace has the old file under the name and
// under the backup name: the name is never empty.
TEST_F (Files, AReplaceStoppedBetweenItsStepsLeavesTheOldFileUnderTheName)
{
	for (bool withBackup : {true, false})
	{
		SCOPED_TRACE (withBackup ? "backup" : "no backup");
		put ("old.txt", "old");
		put ("new.txt", "new");
		std::vector<std::string> seen;
		// Called from within ReplaceFileW, so it sees the folder as another program would at that
		// moment. A dash stands for a missing backup.
		winposix::testing::stopFileReplacesBetweenSteps ([&] {
			seen.push_back (get ("old.txt") + "|" + (exists ("backup.txt") ? get ("backup.txt") : "-"));
		});
		std::u16string backup = win ("backup.txt");
		BOOL replaced = ReplaceFileW (win ("old.txt").c_str (), win ("new.txt").c_str (),
		                              withBackup ? backup.c_str () : nullptr, 0, nullptr, nullptr);
		// The callback refers to locals of this round and has to be taken out before they go.
		winposix::testing::stopFileReplacesBetweenSteps ({});
		EXPECT_TRUE (replaced);
		// Exactly one entry, so the replace stopped once. With a backup the old file already has
		// both names at that point.
		EXPECT_EQ (seen, std::vector<std::string> {withBackup ? "old|old" : "old|-"});
		EXPECT_EQ (get ("old.txt"), "new");
		EXPECT_EQ (exists ("backup.txt"), withBackup);
		std::filesystem::remove (host ("backup.txt"));
	}
}

TEST_F (Files, AHandleTellsTheFileALinkLeadsTo)
{
	put ("real/doc.txt", "x");
	std::filesystem::create_symlink (host ("real/doc.txt"), host ("link.txt"));
	HANDLE handle = open ("link.txt", 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
	ASSERT_NE (handle, INVALID_HANDLE_VALUE);
	WCHAR text[MAX_PATH] = {};
	DWORD length = GetFinalPathNameByHandleW (handle, text, MAX_PATH, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
	EXPECT_EQ (std::u16string (text, length), u"\\\\?\\" + win ("real/doc.txt"));
	// A buffer that is too small gets the size needed, which counts the terminating zero; on
	// success the length leaves it out.
	EXPECT_EQ (GetFinalPathNameByHandleW (handle, text, 3, 0), length + 1);
}

// A rename that is to last flushes its folder; when that fails the caller hears it.
TEST_F (Files, AFailedFolderFlushIsReported)
{
	put ("a.txt", "A");
	put ("b.txt", "B");
	put ("c.txt", "C");
	// Stays on for both calls below, the write-through move and the replace.
	winposix::testing::failFileFlushes (ERROR_DISK_FULL);
	SetLastError (0);
	BOOL moved = MoveFileExW (win ("a.txt").c_str (), win ("moved.txt").c_str (), MOVEFILE_WRITE_THROUGH);
	DWORD moveError = GetLastError ();
	SetLastError (0);
	// ReplaceFileW has no write-through flag in this call and still reports the failed flush, so
	// it flushes unasked.
	BOOL replaced = ReplaceFileW (win ("b.txt").c_str (), win ("c.txt").c_str (), nullptr, 0, nullptr, nullptr);
	DWORD replaceError = GetLastError ();
	winposix::testing::failFileFlushes (0);
	EXPECT_FALSE (moved);
	EXPECT_EQ (moveError, static_cast<DWORD> (ERROR_DISK_FULL));
	EXPECT_FALSE (replaced);
	EXPECT_EQ (replaceError, static_cast<DWORD> (ERROR_DISK_FULL));
	// Without write-through nothing is flushed, and nothing fails.
	winposix::testing::failFileFlushes (ERROR_DISK_FULL);
	// Starts from moved.txt, so the move that was reported as failed had in fact renamed the file;
	// only the flush after it went wrong.
	moved = MoveFileExW (win ("moved.txt").c_str (), win ("again.txt").c_str (), 0);
	winposix::testing::failFileFlushes (0);
	EXPECT_TRUE (moved);
}

TEST_F (Files, CreatingAndRemovingFolders)
{
	EXPECT_TRUE (CreateDirectoryW (win ("new").c_str (), nullptr));
	EXPECT_TRUE (std::filesystem::is_directory (host ("new")));
	// Other case, a forward slash and a trailing separator all lead to the folder made above.
	EXPECT_TRUE (CreateDirectoryW (win ("NEW/inner\\").c_str (), nullptr));
	EXPECT_TRUE (std::filesystem::is_directory (host ("new/inner")));
	put ("new/file.txt", "x");

	struct Case
	{
		bool create;
		std::string path;
		DWORD error;
	};
	// Creating fails the same way whether a folder or a file has the name. Removing tells a folder
	// with entries, a file and a missing name apart.
	const Case cases[] = {
		{true, "new", ERROR_ALREADY_EXISTS},
		{true, "New", ERROR_ALREADY_EXISTS},
		{true, "new/file.txt", ERROR_ALREADY_EXISTS},
		{true, "missing/inner", ERROR_PATH_NOT_FOUND},
		{false, "new", ERROR_DIR_NOT_EMPTY},
		{false, "new/file.txt", ERROR_DIRECTORY},
		{false, "missing", ERROR_FILE_NOT_FOUND},
		{false, "missing/inner", ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : cases)
	{
		SetLastError (0);
		BOOL ok = c.create ? CreateDirectoryW (win (c.path).c_str (), nullptr) : RemoveDirectoryW (win (c.path).c_str ());
		EXPECT_FALSE (ok) << c.path;
		EXPECT_EQ (GetLastError (), c.error) << c.path;
	}
	EXPECT_TRUE (RemoveDirectoryW (win ("New/Inner").c_str ()));
	EXPECT_FALSE (exists ("new/inner"));
}

TEST_F (Files, FindListsMatchingEntriesInOrder)
{
	put ("list/b.txt", "bb");
	put ("list/A.txt", "a");
	put ("list/c.dat", "");
	std::filesystem::create_directory (host ("list/Sub"));

	auto list = [this] (const std::string& pattern) {
		std::vector<std::string> names;
		WIN32_FIND_DATAW data;
		HANDLE search = FindFirstFileW (win (pattern).c_str (), &data);
		if (search == INVALID_HANDLE_VALUE)
			return names;
		// FindFirstFileW has already delivered the first entry, so the body runs before the next
		// one is asked for.
		do
		{
			names.push_back (narrow (data.cFileName));
		} while (FindNextFileW (search, &data));
		// Checked before FindClose, which could change it. This code separates the normal end of a
		// listing from a real failure.
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_NO_MORE_FILES));
		EXPECT_TRUE (FindClose (search));
		return names;
	};
	using Names = std::vector<std::string>;
	// The order ignores case: plain byte order would put Sub before b.txt.
	EXPECT_EQ (list ("list/*"), (Names {".", "..", "A.txt", "b.txt", "c.dat", "Sub"}));
	// The pattern *.* also matches names without a dot, such as Sub.
	EXPECT_EQ (list ("LIST/*.*"), (Names {".", "..", "A.txt", "b.txt", "c.dat", "Sub"}));
	EXPECT_EQ (list ("list/*.TXT"), (Names {"A.txt", "b.txt"}));
	EXPECT_EQ (list ("list/?.dat"), (Names {"c.dat"}));
	EXPECT_EQ (list ("list/B.TXT"), (Names {"b.txt"}));  // no wildcard: the entry itself

	WIN32_FIND_DATAW data;
	HANDLE search = FindFirstFileW (win ("list/b.txt").c_str (), &data);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	EXPECT_EQ (data.nFileSizeLow, 2u);
	EXPECT_EQ (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
	FindClose (search);
	search = FindFirstFileW (win ("list/sub").c_str (), &data);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	EXPECT_TRUE (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
	FindClose (search);

	struct Case
	{
		std::string pattern;
		DWORD error;
	};
	const Case failures[] = {
		{"list/*.none", ERROR_FILE_NOT_FOUND},
		{"list/none.txt", ERROR_FILE_NOT_FOUND},
		{"missing/*", ERROR_PATH_NOT_FOUND},
	};
	for (const Case& c : failures)
	{
		SetLastError (0);
		EXPECT_EQ (FindFirstFileW (win (c.pattern).c_str (), &data), INVALID_HANDLE_VALUE) << c.pattern;
		EXPECT_EQ (GetLastError (), c.error) << c.pattern;
	}
	// A folder named with a trailing separator, or the root, names no entry.
	for (const std::u16string& folder : {win ("list") + u"\\", std::u16string (u"Z:\\")})
	{
		// Without a last part there is nothing to look for, although the folder itself exists.
		SetLastError (0);
		EXPECT_EQ (FindFirstFileW (folder.c_str (), &data), INVALID_HANDLE_VALUE);
		EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_FILE_NOT_FOUND));
	}
	// A made-up handle that no search answered is refused.
	EXPECT_FALSE (FindClose (reinterpret_cast<HANDLE> (0x7777)));
	std::filesystem::create_directory (host ("empty"));
	// Even an empty folder has these two entries, so the search succeeds instead of ending with
	// ERROR_FILE_NOT_FOUND.
	EXPECT_EQ (list ("empty/*"), (Names {".", ".."}));
}

TEST_F (Files, FindReachesNamesThatAreNotUtf8)
{
	// The byte 0xFF never occurs in UTF-8, so this name has no ordinary UTF-16 form.
	put ("odd/a\xFF.txt", "raw");
	WIN32_FIND_DATAW data;
	HANDLE search = FindFirstFileW (win ("odd/*").c_str (), &data);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	// Skips the two dot entries, which come before the file.
	while (data.cFileName[0] == u'.')
		ASSERT_TRUE (FindNextFileW (search, &data));
	FindClose (search);
	// The raw byte is carried as 0xDC00 + 0xFF = 0xDCFF, a lone low surrogate. It does not occur
	// in valid UTF-16, so the way back to the byte is clear, as the open below shows.
	EXPECT_EQ (std::u16string (data.cFileName), u"a\xDCFF.txt");
	HANDLE file = open ("odd/a\xFF.TXT", GENERIC_READ, 0, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	EXPECT_EQ (readSome (file, 5), "raw");
}

TEST_F (Files, FileTimesRoundTrip)
{
	HANDLE file = open ("t.txt", kReadWrite, kShareAll, CREATE_NEW);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	// 2001-09-09 01:46:40.5 UTC, one billion seconds and a half after 1970.
	uint64_t ticks = 116444736000000000ULL + 10000000000000000ULL + 5000000ULL;
	// File times count 100-nanosecond steps since 1601. The sum is the distance to 1970, then
	// 1000000000 seconds times 10000000, then 5000000 for the half second, split into two 32-bit
	// halves.
	FILETIME written {static_cast<DWORD> (ticks), static_cast<DWORD> (ticks >> 32)};
	// Null for the creation and access times means that only the last-write time is set.
	ASSERT_TRUE (SetFileTime (file, nullptr, nullptr, &written));
	FILETIME creation, access, lastWrite;
	ASSERT_TRUE (GetFileTime (file, &creation, &access, &lastWrite));
	EXPECT_EQ (lastWrite.dwLowDateTime, written.dwLowDateTime);
	EXPECT_EQ (lastWrite.dwHighDateTime, written.dwHighDateTime);

	struct stat st;
	ASSERT_EQ (stat (host ("t.txt").c_str (), &st), 0);
	EXPECT_EQ (st.st_mtim.tv_sec, 1000000000);
	// The half second has to survive the way through the host's nanoseconds.
	EXPECT_EQ (st.st_mtim.tv_nsec, 500000000);

	WIN32_FIND_DATAW data;
	HANDLE search = FindFirstFileW (win ("t.txt").c_str (), &data);
	ASSERT_NE (search, INVALID_HANDLE_VALUE);
	FindClose (search);
	EXPECT_EQ (data.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);

	HANDLE reader = open ("t.txt", GENERIC_READ, kShareAll, OPEN_EXISTING);
	ASSERT_NE (reader, INVALID_HANDLE_VALUE);
	SetLastError (0);
	EXPECT_FALSE (SetFileTime (reader, nullptr, nullptr, &written));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_ACCESS_DENIED));
}

// A handle tells its file by volume and index, whatever name reached it: a
// second name of the same file (a hard link) tells the same, another file
// at the name (replaced by a rename) another; a write in place keeps the
// file and moves its last-write time.
TEST_F (Files, AHandleTellsItsFileByVolumeAndIndex)
{
	put ("a.wav", std::string (100, 'a'));
	ASSERT_EQ (link (host ("a.wav").c_str (), host ("second name.wav").c_str ()), 0);
	// Same size and same content as a.wav, so only the identity can tell them apart.
	put ("other.wav", std::string (100, 'a'));
	auto infoOf = [&] (const std::string& name) {
		BY_HANDLE_FILE_INFORMATION info {};
		// The handle stays open until the test ends. The host cannot give an index to a new file
		// while the old one is still open, so the comparisons hold.
		HANDLE handle = open (name, GENERIC_READ, kShareAll, OPEN_EXISTING);
		EXPECT_NE (handle, INVALID_HANDLE_VALUE) << name;
		EXPECT_TRUE (GetFileInformationByHandle (handle, &info)) << name;
		return info;
	};
	auto sameFile = [] (const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
		// All three parts are needed: an index is unique only within its volume, and it is split
		// into two halves.
		return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
		       a.nFileIndexLow == b.nFileIndexLow;
	};
	BY_HANDLE_FILE_INFORMATION first = infoOf ("a.wav");
	EXPECT_EQ (first.nFileSizeLow, 100u);
	EXPECT_EQ (first.nNumberOfLinks, 2u);
	EXPECT_TRUE (sameFile (first, infoOf ("second name.wav")));
	EXPECT_FALSE (sameFile (first, infoOf ("other.wav")));

	HANDLE held = open ("a.wav", GENERIC_READ, kShareAll, OPEN_EXISTING);
	ASSERT_NE (held, INVALID_HANDLE_VALUE);
	// The first entry leaves the access time alone, the second sets the last-write time to a fixed
	// second in the past.
	struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
	ASSERT_EQ (utimensat (AT_FDCWD, host ("a.wav").c_str (), times, 0), 0);
	BY_HANDLE_FILE_INFORMATION rewritten {};
	ASSERT_TRUE (GetFileInformationByHandle (held, &rewritten));
	EXPECT_TRUE (sameFile (first, rewritten));
	EXPECT_NE (rewritten.ftLastWriteTime.dwLowDateTime, first.ftLastWriteTime.dwLowDateTime);

	ASSERT_EQ (rename (host ("other.wav").c_str (), host ("a.wav").c_str ()), 0);
	EXPECT_FALSE (sameFile (first, infoOf ("a.wav")));
	BY_HANDLE_FILE_INFORMATION stillHeld {};
	ASSERT_TRUE (GetFileInformationByHandle (held, &stillHeld));
	EXPECT_TRUE (sameFile (first, stillHeld)) << "the handle keeps its file";
	// The rename took the name a.wav away from the held file, and "second name.wav" is the one
	// left.
	EXPECT_EQ (stillHeld.nNumberOfLinks, 1u);

	SetLastError (0);
	EXPECT_FALSE (GetFileInformationByHandle (held, nullptr));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INVALID_PARAMETER));
}

TEST_F (Files, FoldersOpenOnlyWithBackupSemantics)
{
	std::filesystem::create_directory (host ("dir"));
	// The flag is what lets a folder be opened; the table of open failures has the refusal without
	// it.
	HANDLE folder = open ("dir", 0, kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS);
	ASSERT_NE (folder, INVALID_HANDLE_VALUE);
	FILETIME lastWrite;
	EXPECT_TRUE (GetFileTime (folder, nullptr, nullptr, &lastWrite));
	EXPECT_EQ (GetFileSize (folder, nullptr), 0u);
}

TEST_F (Files, TempPathFollowsTmpdir)
{
	const char* saved = getenv ("TMPDIR");
	// Copied at once, because the setenv below may invalidate the pointer that getenv answered.
	std::string keep = saved ? saved : "";
	setenv ("TMPDIR", root.c_str (), 1);
	char16_t buffer[MAX_PATH];
	DWORD length = GetTempPathW (MAX_PATH, buffer);
	EXPECT_EQ (std::u16string (buffer, length), win ("") + u"\\");
	// As with the other path calls, a short buffer gets the size needed with the terminating zero.
	EXPECT_EQ (GetTempPathW (3, buffer), length + 1);
	unsetenv ("TMPDIR");
	length = GetTempPathW (MAX_PATH, buffer);
	// Without the variable the answer falls back to the host's /tmp.
	EXPECT_EQ (std::u16string (buffer, length), u"Z:\\tmp\\");
	if (saved)
		setenv ("TMPDIR", keep.c_str (), 1);
}

TEST_F (Files, DiskFreeSpaceMatchesTheVolume)
{
	DWORD perCluster = 0, sector = 0, available = 0, total = 0;
	ASSERT_TRUE (GetDiskFreeSpaceW (win ("").c_str (), &perCluster, &sector, &available, &total));
	struct statvfs volume;
	ASSERT_EQ (statvfs (root.c_str (), &volume), 0);
	// Clusters times sectors per cluster times bytes per sector; widened first, as the product can
	// exceed 32 bits.
	uint64_t bytes = static_cast<uint64_t> (perCluster) * sector * total;
	uint64_t hostBytes = static_cast<uint64_t> (volume.f_blocks) * volume.f_frsize;
	EXPECT_LE (bytes, hostBytes);
	// Rounding down to whole clusters may lose a little, so up to a thousandth less than the
	// host's figure is accepted, but never more.
	EXPECT_GT (bytes, hostBytes - hostBytes / 1000);
	EXPECT_LE (available, total);
	// A null path asks about the volume of the current directory.
	EXPECT_TRUE (GetDiskFreeSpaceW (nullptr, &perCluster, &sector, &available, &total));
	SetLastError (0);
	EXPECT_FALSE (GetDiskFreeSpaceW (u"C:\\", &perCluster, &sector, &available, &total));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_PATH_NOT_FOUND));
}

TEST (FormatMessageW, GivesTheSystemTextOfACode)
{
	char16_t buffer[256];
	DWORD length = FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_FILE_NOT_FOUND,
	                               MAKELANGID (LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, 256, nullptr);
	ASSERT_GT (length, 2u);
	EXPECT_EQ (std::u16string (buffer + length - 2, 2), u"\r\n");

	LPWSTR allocated = nullptr;
	// With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument is really the address of a pointer,
	// hence the cast. The caller owns the text and frees it with LocalFree, which answers null on
	// success.
	DWORD allocatedLength =
		FormatMessageW (FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0,
		                reinterpret_cast<LPWSTR> (&allocated), 0, nullptr);
	ASSERT_NE (allocated, nullptr);
	EXPECT_EQ (std::u16string (allocated, allocatedLength), std::u16string (buffer, length));
	EXPECT_EQ (LocalFree (allocated), nullptr);

	// Every code the file services set has a text, and they differ.
	const DWORD codes[] = {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL, ERROR_NEGATIVE_SEEK,
	                       ERROR_INVALID_NAME, ERROR_FILE_EXISTS, ERROR_ALREADY_EXISTS};
	for (DWORD code : codes)
	{
		char16_t other[256];
		DWORD n = FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code, 0, other, 256, nullptr);
		EXPECT_GT (n, 2u) << code;
		// Comparing with the text for ERROR_FILE_NOT_FOUND catches a general text handed out for
		// each code.
		EXPECT_NE (std::u16string (other, n), std::u16string (buffer, length)) << code;
	}

	SetLastError (0);
	EXPECT_EQ (FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM, nullptr, ERROR_FILE_NOT_FOUND, 0, buffer, 4, nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_INSUFFICIENT_BUFFER));
	SetLastError (0);
	EXPECT_EQ (FormatMessageW (FORMAT_MESSAGE_FROM_SYSTEM, nullptr, 0x0BADC0DE, 0, buffer, 256, nullptr), 0u);
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_MR_MID_NOT_FOUND));
}

} // namespace file_test

namespace file_test {

// A FIFO opened for its attributes only: the open returns at once (POSIX
// would wait for a writer) and the handle tells a pipe from a file.
TEST_F (Files, AFifoOpenedForItsAttributesIsNotWaitedOnAndShowsAsAPipe)
{
	ASSERT_EQ (mkfifo (host ("request.xml").c_str (), 0600), 0);
	std::ofstream (host ("plain.xml")) << "<a/>";
	// Asks for no data access, so nothing has to wait for the other end of the pipe.
	HANDLE fifo = open ("request.xml", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
	ASSERT_NE (fifo, INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetFileType (fifo), static_cast<DWORD> (FILE_TYPE_PIPE));
	HANDLE plain = open ("plain.xml", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
	ASSERT_NE (plain, INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetFileType (plain), static_cast<DWORD> (FILE_TYPE_DISK));
	HANDLE device = CreateFileW (u"Z:\\dev\\null", FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
	                             OPEN_EXISTING, 0, nullptr);
	ASSERT_NE (device, INVALID_HANDLE_VALUE);
	EXPECT_EQ (GetFileType (device), static_cast<DWORD> (FILE_TYPE_CHAR));
	// Opened without the fixture, so it is closed here.
	CloseHandle (device);
	SetLastError (0);
	EXPECT_EQ (GetFileType (nullptr), static_cast<DWORD> (FILE_TYPE_UNKNOWN));
	// FILE_TYPE_UNKNOWN can also be a proper answer, and the last error is what marks it as a
	// failure.
	EXPECT_NE (GetLastError (), static_cast<DWORD> (NO_ERROR));
}

// A lock of a range past the end of the file, as a claim on it: a second
// handle, of this process or another, is refused until the first one lets
// go or closes; reading the file stays open to all.
TEST_F (Files, ByteRangeLocksHoldBetweenHandlesAndProcessesUntilReleased)
{
	std::ofstream (host ("request.xml")) << "<a/>";
	DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
	HANDLE first = open ("request.xml", GENERIC_READ, share, OPEN_EXISTING);
	HANDLE second = open ("request.xml", GENERIC_READ, share, OPEN_EXISTING);
	ASSERT_NE (first, INVALID_HANDLE_VALUE);
	ASSERT_NE (second, INVALID_HANDLE_VALUE);
	OVERLAPPED far {};
	// The high half of a 64-bit offset: 0x40000000 times 4294967296 is 2 to the power of 62, far
	// past the content.
	far.OffsetHigh = 0x40000000;
	// Without LOCKFILE_FAIL_IMMEDIATELY a refused lock would wait for the holder, which is this
	// same thread, and the test would hang.
	DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
	ASSERT_TRUE (LockFileEx (first, exclusive, 0, 1, 0, &far));
	SetLastError (0);
	EXPECT_FALSE (LockFileEx (second, exclusive, 0, 1, 0, &far));
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_LOCK_VIOLATION));
	EXPECT_FALSE (LockFileEx (second, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far)) << "nor shared";
	OVERLAPPED elsewhere {};
	elsewhere.OffsetHigh = 0x40000001;
	// Both handles now hold a lock on the same file, on neighbouring high offsets, so the range
	// counts and not the file alone.
	EXPECT_TRUE (LockFileEx (second, exclusive, 0, 1, 0, &elsewhere)) << "another range";
	char buffer[4] = {};
	DWORD read = 0;
	EXPECT_TRUE (ReadFile (second, buffer, 4, &read, nullptr));
	EXPECT_EQ (read, 4u);

	// Another process meets the same lock.
	pid_t child = fork ();
	ASSERT_GE (child, 0);
	if (child == 0)
	{
		// The child opens the file anew. Handles it got through fork share the parent's open file,
		// and so would not show whether a stranger is refused.
		HANDLE other = CreateFileW (win ("request.xml").c_str (), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
		OVERLAPPED range {};
		range.OffsetHigh = 0x40000000;
		bool refused = other != INVALID_HANDLE_VALUE && !LockFileEx (other, exclusive, 0, 1, 0, &range) &&
		               GetLastError () == ERROR_LOCK_VIOLATION;
		// Leaves without TearDown, which would remove the folder under the parent.
		_exit (refused ? 0 : 1);
	}
	int status = 0;
	ASSERT_EQ (waitpid (child, &status, 0), child);
	EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);

	EXPECT_TRUE (UnlockFileEx (first, 0, 1, 0, &far));
	EXPECT_TRUE (LockFileEx (second, exclusive, 0, 1, 0, &far)) << "unlocked";
	EXPECT_TRUE (UnlockFileEx (second, 0, 1, 0, &far));
	ASSERT_TRUE (LockFileEx (first, exclusive, 0, 1, 0, &far));
	CloseHandle (first);
	// Closed directly to test what closing does to the lock, so it has to come off the fixture's
	// list by hand.
	handles.erase (std::find (handles.begin (), handles.end (), first));
	EXPECT_TRUE (LockFileEx (second, exclusive, 0, 1, 0, &far)) << "closed";
	EXPECT_FALSE (LockFileEx (second, exclusive, 0, 1, 0, nullptr));
}

// A file system that refuses locks (NFS without its lock service) refuses
// each one while the fault is set, and only then.
TEST_F (Files, LocksRefusedByTheFileSystemFailUntilTheFaultIsLifted)
{
	std::ofstream (host ("request.xml")) << "<a/>";
	HANDLE file = open ("request.xml", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
	ASSERT_NE (file, INVALID_HANDLE_VALUE);
	OVERLAPPED range {};
	DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
	// The fault is given as an errno value, not as a Win32 code.
	winposix::testing::failFileLocks (ENOLCK);
	SetLastError (0);
	EXPECT_FALSE (LockFileEx (file, exclusive, 0, 1, 0, &range));
	EXPECT_NE (GetLastError (), static_cast<DWORD> (ERROR_SUCCESS));
	// A lock violation would tell the caller that somebody else holds the range, and it might wait
	// for a holder that does not exist.
	EXPECT_NE (GetLastError (), static_cast<DWORD> (ERROR_LOCK_VIOLATION)) << "no other holder";
	winposix::testing::failFileLocks (0);
	EXPECT_TRUE (LockFileEx (file, exclusive, 0, 1, 0, &range));
	EXPECT_TRUE (UnlockFileEx (file, 0, 1, 0, &range));
}

namespace {

// In a child process: gives up the rights to read and write any file that
// root has, so a file's mode holds as it does for a user.
bool dropFileOverrides ()
{
	if (geteuid () != 0)
		return true;
	// Version 3 of the interface describes 64 capabilities in two blocks of 32 bits, hence the
	// array of two.
	__user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
	__user_cap_data_struct data[2] {};
	// The present sets are read first so that only the two bits below change.
	if (syscall (SYS_capget, &header, data) != 0)
		return false;
	// Both capability numbers are below 32, so their bits lie in the first block.
	for (int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
		data[0].effective &= ~(1u << capability);
	return syscall (SYS_capset, &header, data) == 0;
}

} // namespace

// A handle that only reads takes an exclusive lock of a file this user may
// write, which holds against another process and that one's against it; the
// locks are the file's own, so nothing in the user's folders takes part. A
// read-only file's exclusive lock is refused in words, never answered TRUE
// with nothing held (POSIX locks it only through a description that writes).
TEST_F (Files, AnExclusiveLockNeedsOnlyAHandleThatReadsOfAFileThatMayBeWritten)
{
	put ("request.xml", "<a/>");
	DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
	DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
	OVERLAPPED far {};
	far.OffsetHigh = 0x40000000;
	// The two pipes put the steps in order: the child reports its lock on one and waits on the
	// other until the parent has tried.
	int toChild[2], fromChild[2];
	ASSERT_EQ (pipe (toChild), 0);
	ASSERT_EQ (pipe (fromChild), 0);
	// The data folder of the stand-in is no folder: it takes no part.
	winposix::testing::setSpecialFolderRoot (root.c_str ());
	// An ordinary file now stands where a folder would be expected, so a lock that kept its
	// records there would fail.
	put (".local/share/winposix", "");
	pid_t child = fork ();
	ASSERT_GE (child, 0);
	if (child == 0)
	{
		// Locks, tells, waits for the parent's try, then ends (its lock goes).
		char answer = 'x';
		HANDLE own = INVALID_HANDLE_VALUE;
		if (dropFileOverrides ())
			own = CreateFileW (win ("request.xml").c_str (), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
		// Answers l for a lock, x when the file could not be opened, and otherwise a character
		// made from the error: ERROR_ACCESS_DENIED is 5 and gives the digit 5.
		if (own != INVALID_HANDLE_VALUE)
			answer = LockFileEx (own, exclusive, 0, 1, 0, &far) ? 'l' : static_cast<char> ('0' + GetLastError () % 64);
		char go = 0;
		// The child sits in read with the lock held. A broken pipe ends it with 2, which the
		// parent sees as a failure.
		if (write (fromChild[1], &answer, 1) != 1 || read (toChild[0], &go, 1) != 1)
			_exit (2);
		_exit (0);
	}
	char answer = 0;
	// Blocks until the child has tried its lock, so the parent's own try cannot come too early.
	ASSERT_EQ (read (fromChild[0], &answer, 1), 1);
	EXPECT_EQ (answer, 'l') << "the child's lock through a handle that reads";
	HANDLE mine = open ("request.xml", GENERIC_READ, share, OPEN_EXISTING);
	ASSERT_NE (mine, INVALID_HANDLE_VALUE);
	SetLastError (0);
	EXPECT_FALSE (LockFileEx (mine, exclusive, 0, 1, 0, &far)) << "the child holds the range";
	EXPECT_EQ (GetLastError (), static_cast<DWORD> (ERROR_LOCK_VIOLATION));
	char go = 'g';
	ASSERT_EQ (write (toChild[1], &go, 1), 1);
	int status = 0;
	// Waiting for the child's end comes before the second try, since its lock goes only when the
	// process does.
	ASSERT_EQ (waitpid (child, &status, 0), child);
	EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0);
	// The global close for descriptors; the fixture's own close takes a HANDLE and would hide it.
	for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
		::close (fd);
	EXPECT_TRUE (LockFileEx (mine, exclusive, 0, 1, 0, &far)) << "the child has ended";
	winposix::testing::setSpecialFolderRoot (nullptr);

	put ("read-only.xml", "<a/>");
	ASSERT_EQ (chmod (host ("read-only.xml").c_str (), 0444), 0);
	child = fork ();
	ASSERT_GE (child, 0);
	if (child == 0)
	{
		HANDLE own = INVALID_HANDLE_VALUE;
		if (dropFileOverrides ())
			own = CreateFileW (win ("read-only.xml").c_str (), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
		// 2 means that the file could not be opened, so it is not confused with a wrong answer
		// about the lock.
		if (own == INVALID_HANDLE_VALUE)
			_exit (2);
		bool refused = !LockFileEx (own, exclusive, 0, 1, 0, &far) && GetLastError () == ERROR_ACCESS_DENIED;
		// A shared lock needs only a handle that reads, so the read-only file still allows it.
		bool shared = LockFileEx (own, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &far);
		_exit (refused && shared ? 0 : 1);
	}
	ASSERT_EQ (waitpid (child, &status, 0), child);
	EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "1: an exclusive lock answered wrongly, or no shared one";
}

// A lock holds for the file, not for its name: a handle of the file after its
// name went still meets the lock, and a new file under the name does not.
TEST_F (Files, ALockIsTheFilesNotTheNames)
{
	put ("claims", "");
	DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
	DWORD exclusive = LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY;
	OVERLAPPED far {};
	far.OffsetHigh = 0x40000000;
	HANDLE first = open ("claims", GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING);
	HANDLE second = open ("claims", GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING);
	ASSERT_TRUE (LockFileEx (first, exclusive, 0, 1, 0, &far));
	// Removed through the host; both handles remain open on a file that no longer has a name.
	std::filesystem::remove (host ("claims"));
	EXPECT_FALSE (LockFileEx (second, exclusive, 0, 1, 0, &far)) << "the same file, its name gone";
	HANDLE fresh = open ("claims", GENERIC_READ | GENERIC_WRITE, share, OPEN_ALWAYS);
	ASSERT_NE (fresh, INVALID_HANDLE_VALUE);
	EXPECT_TRUE (LockFileEx (fresh, exclusive, 0, 1, 0, &far)) << "another file under the name";

	// A program started while the lock is held, which lives on (a browser),
	// does not keep it past the handle's close.
	pid_t child = -1;
	char sleepName[] = "sleep", forAMinute[] = "60";
	char* arguments[] = {sleepName, forAMinute, nullptr};
	// Started while fresh holds its lock, so a descriptor passed on to the program would keep that
	// lock alive after the close below.
	ASSERT_EQ (posix_spawnp (&child, "sleep", nullptr, nullptr, arguments, environ), 0);
	close (fresh);
	HANDLE after = open ("claims", GENERIC_READ | GENERIC_WRITE, share, OPEN_EXISTING);
	// The kernel wakes the parent of a spawn before the child's exec has closed
	// its close-on-exec copies: the lock may be held a moment longer, never
	// for the minute the program lives.
	auto until = std::chrono::steady_clock::now () + std::chrono::seconds (30);
	bool locked = false;
	// Tries every 10 milliseconds, for at most 30 seconds. That is half the program's life, so a
	// lock it had really inherited would still be there at the end.
	while (!(locked = LockFileEx (after, exclusive, 0, 1, 0, &far)) && std::chrono::steady_clock::now () < until)
		std::this_thread::sleep_for (std::chrono::milliseconds (10));
	EXPECT_TRUE (locked) << "the started program holds the lock";
	// The program is ended and then waited for, so that it does not stay behind as a zombie.
	kill (child, SIGKILL);
	waitpid (child, nullptr, 0);
}

// A file's volume serial and index tell it from every other file while it
// lives, through any handle; its size and last-write time follow its content.
TEST_F (Files, InformationByHandleTellsTheFileAndItsContent)
{
	put ("request.xml", "<a/>");
	DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
	HANDLE first = open ("request.xml", GENERIC_READ, share, OPEN_EXISTING);
	// A handle without the right to read the data still tells the file's identity.
	HANDLE attributes = open ("request.xml", FILE_READ_ATTRIBUTES, share, OPEN_EXISTING);
	ASSERT_NE (first, INVALID_HANDLE_VALUE);
	ASSERT_NE (attributes, INVALID_HANDLE_VALUE);
	BY_HANDLE_FILE_INFORMATION one {}, two {};
	ASSERT_TRUE (GetFileInformationByHandle (first, &one));
	ASSERT_TRUE (GetFileInformationByHandle (attributes, &two));
	EXPECT_EQ (one.dwVolumeSerialNumber, two.dwVolumeSerialNumber);
	EXPECT_EQ (one.nFileIndexHigh, two.nFileIndexHigh);
	EXPECT_EQ (one.nFileIndexLow, two.nFileIndexLow);
	EXPECT_EQ (one.nFileSizeLow, 4u);
	EXPECT_EQ (one.nFileSizeHigh, 0u);
	EXPECT_EQ (one.nNumberOfLinks, 1u);
	// Compared as a whole, so a plain file shows the archive flag and nothing else.
	EXPECT_EQ (one.dwFileAttributes, static_cast<DWORD> (FILE_ATTRIBUTE_ARCHIVE));
	FILETIME written {};
	ASSERT_TRUE (GetFileTime (first, nullptr, nullptr, &written));
	EXPECT_EQ (one.ftLastWriteTime.dwLowDateTime, written.dwLowDateTime);
	EXPECT_EQ (one.ftLastWriteTime.dwHighDateTime, written.dwHighDateTime);

	// Another file put in its place by a rename is another file.
	put ("new.xml", "<b/>");
	// Replacing a file that is in use works because the open handles share deletion.
	ASSERT_TRUE (MoveFileExW (win ("new.xml").c_str (), win ("request.xml").c_str (), MOVEFILE_REPLACE_EXISTING));
	HANDLE replaced = open ("request.xml", FILE_READ_ATTRIBUTES, share, OPEN_EXISTING);
	BY_HANDLE_FILE_INFORMATION three {};
	ASSERT_TRUE (GetFileInformationByHandle (replaced, &three));
	EXPECT_FALSE (three.nFileIndexLow == one.nFileIndexLow && three.nFileIndexHigh == one.nFileIndexHigh);
	// The one held open is still itself.
	ASSERT_TRUE (GetFileInformationByHandle (first, &two));
	EXPECT_EQ (two.nFileIndexLow, one.nFileIndexLow);
	// Its only name now belongs to the other file; the open handle alone keeps the old one alive.
	EXPECT_EQ (two.nNumberOfLinks, 0u);
	EXPECT_FALSE (GetFileInformationByHandle (first, nullptr));
}

} // namespace file_test
