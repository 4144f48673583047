#!/usr/bin/env python3
"""The tree checks of scripts/test, run on a scratch copy of the sources with
calls planted in it: each planted way of writing a file outside the writer
module, compiled with a build's own flags (native and Windows), fails
scripts/check-writers, and each way a pumping loop follows the window's
button state fails scripts/check-loops. And scripts/test-windows names a
temporary folder its account cannot write before it starts anything.

  python3 tests/scripts/checks_test.py [-k name] [CheckWritersNative ...]

BUILD_DIR (default build/) and WINDOWS_BUILD_DIR (default build-windows/)
name the builds whose flags and objects the writer checks take; a build not
configured is skipped.
"""

import concurrent.futures
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc", ".cppm")


def copy_sources(source, target):
    """The tree's sources without build folders."""
    def ignored(folder, names):
        return [n for n in names
                if os.path.isfile(os.path.join(folder, n)) and not n.endswith(SOURCE_SUFFIXES)
                or os.path.exists(os.path.join(folder, n, "CMakeCache.txt"))]
    shutil.copytree(source, target, ignore=ignored)


class Scratch:
    """A copy of the checks, their lists and the source folders."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="checks-")
        os.mkdir(os.path.join(self.folder, "scripts"))
        for name in ("check-writers", "writer-exceptions.txt", "check-loops"):
            shutil.copy2(os.path.join(TREE, "scripts", name), os.path.join(self.folder, "scripts", name))
        for folder in ("frame", "tools", "winposix"):
            copy_sources(os.path.join(TREE, folder), os.path.join(self.folder, folder))

    def plant(self, relative, text):
        path = os.path.join(self.folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(textwrap.dedent(text))

    def append_exception(self, line):
        with open(os.path.join(self.folder, "scripts", "writer-exceptions.txt"), "a", encoding="utf-8") as f:
            f.write(line + "\n")

    def run(self, script, *arguments):
        done = subprocess.run([sys.executable, os.path.join(self.folder, "scripts", script), *arguments],
                              capture_output=True, text=True, timeout=300)
        return done.returncode, done.stdout + done.stderr

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


# Writers planted as sources of a module that is not the writer module: (name,
# platforms, file under the tree, text). Each is compiled into an object with
# the build's own flags; "native" runs on the stand-in's headers, "windows" on
# mingw-w64's. A case whose call no symbol shows fails the source check.
NATIVE_HEAD = """\
#define TXT(s) u"" s
#include <windows.h>
#include <shellapi.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <unistd.h>
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"
"""
WINDOWS_HEAD = """\
#define TXT(s) L"" s
#include <windows.h>
#include <shellapi.h>
#include <shlwapi.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"
"""
BOTH, NATIVE, WINDOWS = ("native", "windows"), ("native",), ("windows",)
PLANTED = [
    ("open64", NATIVE, "int f () { return open64 (\"x\", O_WRONLY | O_CREAT, 0600); }"),
    ("fopen64", NATIVE, "FILE* f () { return fopen64 (\"x\", \"w\"); }"),
    ("creat64", NATIVE, "int f () { return creat64 (\"x\", 0600); }"),
    ("freopen64", NATIVE, "FILE* f (FILE* s) { return freopen64 (\"x\", \"w\", s); }"),
    ("fopen for writing", BOTH, "FILE* f () { return fopen (\"x\", \"w\"); }"),
    ("_wfsopen", WINDOWS, "FILE* f () { return _wfsopen (L\"x\", L\"w\", _SH_DENYNO); }"),
    ("_wopen", WINDOWS, "int f () { return _wopen (L\"x\", _O_CREAT | _O_WRONLY, 0600); }"),
    ("open through a wrapper, the flags in a variable", BOTH, """\
        static int opener (const char* name, int flags) { return open (name, flags, 0600); }
        int f () { int flags = O_WRONLY | O_CREAT | O_TRUNC; return opener ("x", flags); }
        """),
    ("std::filebuf::open", BOTH, """\
        bool f () { std::filebuf b; return b.open ("x", std::ios::out) != nullptr; }
        """),
    ("std::ofstream", BOTH, "void f () { std::ofstream out (\"x\"); out << 1; }"),
    ("std::filesystem::rename", BOTH, "void f () { std::filesystem::rename (\"a\", \"b\"); }"),
    ("a namespace alias's copy", BOTH, """\
        namespace stdfs = std::filesystem;
        void f () { stdfs::copy ("a", "b"); }
        """),
    ("std::filesystem::copy_file", BOTH, "void f () { std::filesystem::copy_file (\"a\", \"b\"); }"),
    ("std::filesystem::resize_file", BOTH, "void f () { std::filesystem::resize_file (\"a\", 0); }"),
    ("a bare rename in a file with a member rename", BOTH, """\
        struct Renamer { int rename (); };
        int Renamer::rename () { return 0; }
        int f () { return rename ("a", "b"); }
        """),
    ("a disposition in a conditional", BOTH, """\
        HANDLE f (bool fresh)
        {
        	return CreateFileW (L"x", GENERIC_WRITE, 0, nullptr, fresh ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
        }
        """),
    ("CreateFileW creating", BOTH,
     "HANDLE f () { return CreateFileW (L\"x\", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); }"),
    ("MoveFileExW, the replace flag in a constant", BOTH, """\
        constexpr DWORD kReplace = MOVEFILE_REPLACE_EXISTING;
        BOOL f () { return MoveFileExW (L"a", L"b", kReplace); }
        """),
    ("MoveFileExW, the flags in a variable", BOTH, "BOOL f (DWORD flags) { return MoveFileExW (L\"a\", L\"b\", flags); }"),
    ("openStream with a kOpen... name", BOTH, """\
        constexpr int32 kOpenForChanging = kOpenRead | kOpenWrite;
        FStream* f (FPath* p) { return nativeFileSystem->openStream (p, kOpenForChanging, nullptr); }
        """),
    ("openStream with kOpenWrite", BOTH,
     "FStream* f (FPath* p) { return nativeFileSystem->openStream (p, kOpenRead | kOpenWrite, nullptr); }"),
    ("->FNFileSystem::createFile", BOTH,
     "FStream* f (FNFileSystem* s, FPath* p) { return s->FNFileSystem::createFile (p, kOpenWrite, nullptr); }"),
    ("a file system's createFile", BOTH,
     "FStream* f (FPath* p) { return nativeFileSystem->createFile (p, kOpenWrite, nullptr); }"),
    ("createFreshFile", BOTH, "FStream* f (FNPath* p) { return createFreshFile (p, kOpenWrite, nullptr); }"),
    ("CreateFileTransactedW", WINDOWS, """\
        HANDLE f (HANDLE t)
        {
        	return CreateFileTransactedW (L"x", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr, t, nullptr, nullptr);
        }
        """),
    ("MoveFileWithProgressW", WINDOWS,
     "BOOL f () { return MoveFileWithProgressW (L\"a\", L\"b\", nullptr, nullptr, 0); }"),
    ("SHFileOperationW FO_COPY", BOTH, """\
        int f ()
        {
        	SHFILEOPSTRUCTW op = {};
        	op.wFunc = FO_COPY;
        	op.pFrom = L"a\\0";
        	op.pTo = L"b\\0";
        	return SHFileOperationW (&op);
        }
        """),
    ("mkstemp", NATIVE, "int f () { char name[] = \"xXXXXXX\"; return mkstemp (name); }"),
    ("tmpfile", BOTH, "FILE* f () { return tmpfile (); }"),
    ("WritePrivateProfileStringW", WINDOWS,
     "BOOL f () { return WritePrivateProfileStringW (L\"a\", L\"b\", L\"c\", L\"x.ini\"); }"),
    ("SHCreateStreamOnFileEx with STGM_CREATE", WINDOWS, """\
        HRESULT f (IStream** s)
        {
        	return SHCreateStreamOnFileEx (L"x", STGM_CREATE | STGM_WRITE, FILE_ATTRIBUTE_NORMAL, TRUE, nullptr, s);
        }
        """),
    ("CopyFileW", WINDOWS, "BOOL f () { return CopyFileW (L\"a\", L\"b\", FALSE); }"),
    ("GetTempFileNameW", WINDOWS, "UINT f (wchar_t* n) { return GetTempFileNameW (L\".\", L\"t\", 0, n); }"),
    ("SetEndOfFile", BOTH, "BOOL f (HANDLE h) { return SetEndOfFile (h); }"),
    ("ftruncate", NATIVE, "int f (int fd) { return ftruncate (fd, 0); }"),
    ("a .cppm file", BOTH, "FILE* f () { return fopen (\"x\", \"a\"); }"),
    # A program started, which writes what it likes.
    ("system", BOTH, "int f () { return system (\"x\"); }"),
    ("_wsystem", WINDOWS, "int f () { return _wsystem (L\"x\"); }"),
    ("popen", NATIVE, "FILE* f () { return popen (\"x\", \"r\"); }"),
    ("_wpopen", WINDOWS, "FILE* f () { return _wpopen (L\"x\", L\"r\"); }"),
    ("posix_spawnp", NATIVE, """\
        #include <spawn.h>
        int f (pid_t* child, char* const* arguments, char* const* environment)
        {
        	return posix_spawnp (child, "x", nullptr, nullptr, arguments, environment);
        }
        """),
    ("_wspawnv", WINDOWS, """\
        #include <process.h>
        intptr_t f (const wchar_t* const* arguments) { return _wspawnv (_P_NOWAIT, L"x", arguments); }
        """),
    ("execvp", NATIVE, "int f (char* const* arguments) { return execvp (\"x\", arguments); }"),
    ("_wexecv", WINDOWS, """\
        #include <process.h>
        intptr_t f (const wchar_t* const* arguments) { return _wexecv (L"x", arguments); }
        """),
    # Opens and writes that no name of an open shows.
    ("syscall", NATIVE, """\
        #include <sys/syscall.h>
        long f () { return syscall (SYS_openat, AT_FDCWD, "x", O_WRONLY | O_CREAT, 0600); }
        """),
    ("NtCreateFile", WINDOWS, """\
        extern "C" LONG NTAPI NtCreateFile (HANDLE*, ACCESS_MASK, void*, void*, LARGE_INTEGER*, ULONG, ULONG, ULONG,
                                            ULONG, void*, ULONG);
        LONG f (HANDLE* h, void* name, void* status)
        {
        	return NtCreateFile (h, GENERIC_WRITE, name, status, nullptr, 0, 0, 5, 0, nullptr, 0);
        }
        """),
    ("a weak reference", NATIVE, """\
        extern "C" int creat64 (const char*, mode_t) __attribute__ ((weak));
        int f () { return creat64 ? creat64 ("x", 0600) : -1; }
        """),
    ("gzopen", BOTH, """\
        extern "C" void* gzopen (const char* path, const char* mode);
        void* f () { return gzopen ("x", "wb"); }
        """),
    ("dlsym of a listed name", NATIVE, """\
        #include <dlfcn.h>
        int f ()
        {
        	auto make = reinterpret_cast<int (*) (const char*, mode_t)> (dlsym (RTLD_DEFAULT, "creat"));
        	return make ? make ("x", 0600) : -1;
        }
        """),
    ("GetProcAddress of a listed name through a wrapper", BOTH, """\
        FARPROC kernelEntry (const char* name) { return GetProcAddress (GetModuleHandleW (L"kernel32.dll"), name); }
        HANDLE f ()
        {
        	auto open = reinterpret_cast<decltype (&CreateFileW)> (kernelEntry ("CreateFileW"));
        	return open (L"x", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        }
        """),
    ("the framework's getProcAddress of a listed name", BOTH, """\
        #include "base/fdynlibrary.h"
        void* f (FDynLibrary& library) { return library.getProcAddress ("MoveFileExW"); }
        """),
    ("a pointer to a file system's openStream", BOTH, """\
        FStream* f (FPath* p)
        {
        	FStream* (FFileSystem::*open) (FPath*, int32, int32*) = &FFileSystem::openStream;
        	return (nativeFileSystem->*open) (p, kOpenWrite, nullptr);
        }
        """),
]


def case_path(index, name):
    return "frame/source/gui/planted%02d%s" % (index, ".cppm" if ".cppm" in name else ".cpp")


class Compiler:
    """Compiles a planted source with the flags the build gives a file of
    the framework's gui folder (a module that writes no file)."""

    def __init__(self, build):
        with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
            commands = json.load(f)
        entry = next(e for e in commands if "frame_gui_views" in e.get("output", e["command"]))
        words = entry.get("arguments") or shlex.split(entry["command"])
        kept, skip = [], False
        for i, word in enumerate(words):
            if skip:
                skip = False
                continue
            if word in ("-o", "-c", "-MT", "-MF", "-MQ"):
                skip = True
                continue
            if word in ("-MD", "-MMD") or word == entry["file"]:
                continue
            kept.append(word)
        self.words, self.directory = kept, entry["directory"]

    def compile(self, source, output):
        extra = ["-x", "c++"] if source.endswith(".cppm") else []
        done = subprocess.run([*self.words, *extra, "-c", source, "-o", output], cwd=self.directory,
                              capture_output=True, text=True, timeout=600)
        return done.returncode, done.stderr


class PlantedWriters:
    """Each planted writer, compiled for the platform, fails check-writers;
    the build's own objects pass."""

    platform = None
    build = None

    @classmethod
    def setUpClass(cls):
        if not cls.build or not os.path.exists(os.path.join(cls.build, "compile_commands.json")):
            raise unittest.SkipTest("no configured %s build at %s" % (cls.platform, cls.build))
        cls.scratch = Scratch()
        cls.compiler = Compiler(cls.build)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.remove()

    def test_each_planted_writer_fails(self):
        head = NATIVE_HEAD if self.platform == "native" else WINDOWS_HEAD
        cases = [(i, name, text) for i, (name, platforms, text) in enumerate(PLANTED) if self.platform in platforms]
        objects = os.path.join(self.scratch.folder, "objects")
        os.makedirs(objects)

        def build(case):
            index, name, text = case
            path = case_path(index, name)
            # Wide texts as the platform's WCHAR takes them.
            self.scratch.plant(path, head + re.sub(r'\bL("(?:[^"\\]|\\.)*")', r"TXT(\1)", textwrap.dedent(text)))
            output = os.path.join(objects, "planted%02d.o" % index)
            status, errors = self.compiler.compile(os.path.join(self.scratch.folder, path), output)
            return path, output, status, errors

        with concurrent.futures.ThreadPoolExecutor(int(os.environ.get("JOBS", "3"))) as pool:
            built = list(pool.map(build, cases))
        arguments = []
        for (index, name, _), (path, output, status, errors) in zip(cases, built):
            self.assertEqual(status, 0, "%s did not compile: %s" % (name, errors))
            arguments += ["--object", output, path]
        status, output = self.scratch.run("check-writers", *arguments)
        self.assertEqual(status, 1, output)
        for (index, name, _), (path, _, _, _) in zip(cases, built):
            with self.subTest(name):
                self.assertRegex(output, r"(?m)^  %s(:\d+)?: " % re.escape(path), "%s passed:\n%s" % (name, output))
        # Each planted file stands for itself: with every file listed, the
        # check passes, and each line is used.
        exceptions = os.path.join(self.scratch.folder, "scripts", "writer-exceptions.txt")
        with open(exceptions, encoding="utf-8") as f:
            kept = f.read()
        try:
            for line in sorted({re.match(r"  (\S+?)(?::\d+)?: (?:links )?(\S+)", problem).groups()
                                for problem in output.splitlines() if problem.startswith("  frame/source/gui/planted")}):
                self.scratch.append_exception("%s %s a planted writer" % line)
            status, listed = self.scratch.run("check-writers", *arguments)
            self.assertEqual(status, 0, listed)
        finally:
            with open(exceptions, "w", encoding="utf-8") as f:
                f.write(kept)

    def test_the_builds_objects_pass(self):
        done = subprocess.run([sys.executable, os.path.join(TREE, "scripts", "check-writers"), "--build", self.build],
                              capture_output=True, text=True, timeout=900)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)


class CheckWritersNative(PlantedWriters, unittest.TestCase):
    platform = "native"
    build = os.environ.get("BUILD_DIR") or os.path.join(TREE, "build")


class CheckWritersWindows(PlantedWriters, unittest.TestCase):
    platform = "windows"
    build = os.environ.get("WINDOWS_BUILD_DIR") or os.path.join(TREE, "build-windows")


class CheckWriters(unittest.TestCase):
    """The source check and the exceptions list, without a build."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = Scratch()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.remove()

    def setUp(self):
        self.planted = []

    def tearDown(self):
        for path in set(self.planted):
            os.remove(os.path.join(self.scratch.folder, path))

    def plant(self, path, text):
        self.scratch.plant(path, text)
        self.planted.append(path)

    def test_the_tree_as_it_is_passes(self):
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 0, output)

    def test_reads_declarations_and_resources_pass(self):
        self.plant("frame/source/base/planted.h", """\
            FStream* createFile (FPath* path, int32 mode, int32* systemError);
            FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
            """)
        self.plant("frame/source/base/planted.cpp", """\
            constexpr int32 kOpenForReading = kOpenRead | kOpenShareRead;
            constexpr int32 kReading = 5;
            FStream* A::openStream (FPath* path, int32 mode, int32* systemError) { return nullptr; }
            void f (FPath* p)
            {
            	closeStream (nativeFileSystem->openStream (p, kOpenRead | kOpenShareRead, nullptr));
            	closeStream (nativeFileSystem->openStream (p, kReading, nullptr));
            	FMemoryStream* s = resource->openStream ();
            }
            """)
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 0, output)

    def test_a_reader_line_of_the_stand_in_holds_each_call_to_read_only_flags(self):
        self.plant("winposix/src/planted.cpp", """\
            int f () { return open ("x", O_RDONLY | O_CLOEXEC); }
            HANDLE g () { return CreateFileW (L"x", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }
            """)
        exceptions = os.path.join(self.scratch.folder, "scripts", "writer-exceptions.txt")
        with open(exceptions, encoding="utf-8") as f:
            kept = f.read()
        try:
            self.scratch.append_exception("winposix/src/planted.cpp open reads a planted file")
            self.scratch.append_exception("winposix/src/planted.cpp CreateFileW reads a planted file")
            status, output = self.scratch.run("check-writers")
            self.assertEqual(status, 0, output)
            for text, call in [("int h (int flags) { return open (\"x\", flags); }", "open"),
                               ("int h () { return open (\"x\", O_RDWR); }", "open"),
                               ("HANDLE h () { return CreateFileW (L\"x\", GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, 0, "
                                "nullptr); }", "CreateFileW")]:
                with self.subTest(text):
                    with open(os.path.join(self.scratch.folder, "winposix/src/planted.cpp"), "a") as f:
                        f.write("\n" + text + "\n")
                    status, output = self.scratch.run("check-writers")
                    self.assertEqual(status, 1, output)
                    self.assertIn("winposix/src/planted.cpp:4: %s: its line says the file reads" % call, output)
                    self.plant("winposix/src/planted.cpp", """\
                        int f () { return open ("x", O_RDONLY | O_CLOEXEC); }
                        HANDLE g () { return CreateFileW (L"x", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr); }
                        """)
        finally:
            with open(exceptions, "w", encoding="utf-8") as f:
                f.write(kept)

    def test_each_planted_source_call_fails(self):
        # What only the source check sees, each alone in a file of the
        # framework (call, text).
        cases = [
            ("CURLOPT_COOKIEJAR", "CURLcode f (CURL* c) { return curl_easy_setopt (c, CURLOPT_COOKIEJAR, \"jar\"); }"),
            ("CURLOPT_COOKIEJAR", "CURLcode f (CURL* c) { return curl_easy_setopt (c, CURLOPT_COOKIEFILE, \"jar\"); }"),
            ("CURLOPT_COOKIEJAR", "constexpr CURLoption kOptions[] = {CURLOPT_TIMEOUT, CURLOPT_ALTSVC};"),
            ("CURLOPT_COOKIEJAR", "void f (CURL* c, const char* n) { curl_easy_setopt (c, CURLOPT_HSTS, n); }"),
            ("rename", """\
                constexpr const char* kName = "rename";
                void* f (void* library) { return dlsym (library, kName); }
                """),
            ("CopyFile", "void* f (FModuleBase* m) { return m->getProcAddress (\"CopyFileW\"); }"),
            ("createFile", """\
                FStream* f (FFileSystem* s, FPath* p)
                {
                	return std::invoke (&FFileSystem::createFile, s, p, kOpenWrite, nullptr);
                }
                """),
        ]
        for call, text in cases:
            with self.subTest(text):
                self.plant("frame/source/gui/planted.cpp", text)
                status, output = self.scratch.run("check-writers")
                self.assertEqual(status, 1, output)
                self.assertRegex(output, r"frame/source/gui/planted.cpp:\d+: %s" % re.escape(call))
        # Neither an option's look-alike, a wide text in a file that looks up
        # names, nor a name looked up that is no such call.
        self.plant("frame/source/gui/planted.cpp", """\
            void f (CURL* c) { curl_easy_setopt (c, CURLOPT_HSTS_CTRL, 1L); puts ("CURLOPT_COOKIEJAR"); }
            void g () { ShellExecuteW (nullptr, L"open", L"x", nullptr, nullptr, SW_SHOW); }
            void* h (HMODULE m) { return GetProcAddress (m, "InternetAutodial"); }
            """)
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 0, output)

    def test_list_lines_must_hold(self):
        exceptions = os.path.join(self.scratch.folder, "scripts", "writer-exceptions.txt")
        with open(exceptions, encoding="utf-8") as f:
            kept = f.read()
        cases = [
            ("frame/source/gui/app/uapp.cpp all every call", "\"all\" is for a file of the stand-in"),
            ("frame/source/gui/app/uapp.cpp Save no such call", "no such call is there any more"),
            ("frame/source/gui/app/uapp.cpp sprintf a call", "is no call this script knows"),
            ("frame/source/gui/app/nofile.cpp rename a gone file", "does not exist"),
            ("frame/source/storage/ffilearchive.cpp openStream listed twice", "is listed before"),
            ("tools/trackloft/source/sentnote.cpp CreateFileW reads: a file's attributes",
             "a \"reads\" line is for a file of the stand-in"),
        ]
        for line, said in cases:
            with self.subTest(line):
                try:
                    self.scratch.append_exception(line)
                    status, output = self.scratch.run("check-writers")
                    self.assertEqual(status, 1, output)
                    self.assertIn(said, output)
                finally:
                    with open(exceptions, "w", encoding="utf-8") as f:
                        f.write(kept)


class CheckLoops(unittest.TestCase):
    """check-loops on files given to it: a loop that pumps and reads the
    window's or the queue's button state fails, one that asks the device passes."""

    def setUp(self):
        self.scratch = Scratch.__new__(Scratch)
        self.scratch.folder = tempfile.mkdtemp(prefix="loops-")

    def tearDown(self):
        self.scratch.remove()

    def check(self, files):
        paths = []
        for name, text in files.items():
            self.scratch.plant(name, text)
            paths.append(os.path.join(self.scratch.folder, name))
        done = subprocess.run([sys.executable, os.path.join(TREE, "scripts", "check-loops"), *paths],
                              capture_output=True, text=True, timeout=300)
        return done.returncode, done.stdout

    def test_each_way_of_reading_the_window_state_in_a_pumping_loop_fails(self):
        helper = {"helper.cpp": "bool leftStillDown ()\n{\n\treturn gWindow->getMouseButtons () != 0;\n}\n"}
        cases = [
            ("a message's button flags", {}, """\
                void A::track ()
                {
                	MSG m;
                	while (PeekMessageW (&m, nullptr, 0, 0, PM_REMOVE) && (m.wParam & MK_LBUTTON))
                		DispatchMessageW (&m);
                }
                """, "MK_LBUTTON"),
            ("a key in a variable", {}, """\
                void A::track (int button)
                {
                	while (GetKeyState (button) < 0)
                		gController->processEvents ();
                }
                """, "GetKeyState (button)"),
            ("another file's helper", helper, """\
                void A::track ()
                {
                	while (leftStillDown ())
                		gController->flushEvents ();
                }
                """, "leftStillDown ("),
        ]
        for what, others, text, read in cases:
            with self.subTest(what):
                status, output = self.check({"loop.cpp": textwrap.dedent(text), **others})
                self.assertEqual(status, 1, output)
                self.assertIn("reads the button state through " + read, output)

    def test_each_way_of_following_the_release_fails(self):
        cases = [
            ("an idle handler", {}, """\
                void A::onIdle ()
                {
                	if (gWindow->getMouseButtons () == 0)
                		endDrag ();
                }
                """, "an idle or timer handler (onIdle) reads the button state through getMouseButtons"),
            ("a timer case", {}, """\
                LRESULT A::proc (UINT message, WPARAM w, LPARAM l)
                {
                	switch (message)
                	{
                	case WM_TIMER:
                		if (GetKeyState (VK_LBUTTON) >= 0)
                			endDrag ();
                		return 0;
                	default:
                		return 0;
                	}
                }
                """, "an idle or timer handler (WM_TIMER) reads the button state through GetKeyState (VK_LBUTTON)"),
            ("a flag that mouse-up clears", {"up.cpp": """\
                void A::onMouseUp (const MouseEvent& event)
                {
                	dragging = false;
                }
                """}, """\
                void A::track ()
                {
                	dragging = true;
                	while (dragging)
                		gController->processEvents ();
                }
                """, "while dragging, which a mouse-up handler clears"),
            ("a GetMessage loop that ends on the button-up message", {}, """\
                void A::track ()
                {
                	MSG m;
                	while (GetMessageW (&m, nullptr, 0, 0))
                	{
                		if (m.message == WM_LBUTTONUP)
                			break;
                		DispatchMessageW (&m);
                	}
                }
                """, "ends on the release (WM_LBUTTONUP)"),
            ("a pump of another file", {"pump.cpp": """\
                void pumpOnce ()
                {
                	gController->processEvents ();
                }
                """}, """\
                void A::track ()
                {
                	while (GetKeyState (VK_LBUTTON) < 0)
                		pumpOnce ();
                }
                """, "a loop pumps messages (pumpOnce (%s)) and reads the button state through GetKeyState (VK_LBUTTON)"),
            ("a flag that a release handler of another name clears", {"up.cpp": """\
                void A::onRelease (const UPoint& where)
                {
                	if (where.x > 0)
                		this->dragging = false;
                }
                """}, """\
                void A::track ()
                {
                	while (dragging)
                		gController->processEvents ();
                }
                """, "while dragging, which a mouse-up handler clears"),
            ("a flag that a button-up case sets to 0", {"up.cpp": """\
                LRESULT A::proc (UINT message, WPARAM w, LPARAM l)
                {
                	switch (message)
                	{
                	case 0x0202:
                		state.holding = 0;
                		return 0;
                	}
                	return 1;
                }
                """}, """\
                void A::track ()
                {
                	while (state.holding)
                		gController->processEvents ();
                }
                """, "while holding, which a mouse-up handler clears"),
            ("a GetMessage loop that ends on 0x0202", {}, """\
                void A::track ()
                {
                	MSG m;
                	while (GetMessageW (&m, nullptr, 0, 0) && m.message != 0x0202)
                		DispatchMessageW (&m);
                }
                """, "ends on the release (0x0202, WM_LBUTTONUP)"),
            ("a timer lambda", {}, """\
                void A::start ()
                {
                	timer = SetTimer (window, 1, 50, [] (HWND, UINT, UINT_PTR, DWORD) {
                		if (GetKeyState (VK_LBUTTON) >= 0)
                			endDrag ();
                	});
                }
                """, "an idle or timer handler (a lambda handed to SetTimer) reads the button state through "
                     "GetKeyState (VK_LBUTTON)"),
            ("a timer procedure of another name", {"scroll.cpp": """\
                void A::autoScroll (HWND, UINT, UINT_PTR, DWORD)
                {
                	if (gWindow->getMouseButtons () == 0)
                		endDrag ();
                }
                """}, """\
                void A::start ()
                {
                	SetTimer (window, 2, 50, A::autoScroll);
                }
                """, "an idle or timer handler (autoScroll, handed to SetTimer) reads the button state through "
                     "getMouseButtons"),
            ("the branch of the Timer message", {}, """\
                int32 A::handleMessage (FMessage* message)
                {
                	if (message->isMessage ("Timer"))
                	{
                		if (getMouseButtons () == 0)
                			endDrag ();
                		return 1;
                	}
                	return 0;
                }
                """, 'an idle or timer handler (the "Timer" message) reads the button state through getMouseButtons'),
        ]
        for what, others, text, said in cases:
            with self.subTest(what):
                files = {"loop.cpp": textwrap.dedent(text), **{k: textwrap.dedent(v) for k, v in others.items()}}
                status, output = self.check(files)
                if "%s" in said:
                    said %= os.path.join(self.scratch.folder, "pump.cpp")
                self.assertEqual(status, 1, output)
                self.assertIn(said, output)
                for name in files:
                    os.remove(os.path.join(self.scratch.folder, name))

    def test_the_tree_passes(self):
        done = subprocess.run([sys.executable, os.path.join(TREE, "scripts", "check-loops")],
                              capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stdout)

    def test_the_device_and_other_keys_pass(self):
        status, output = self.check({"loop.cpp": textwrap.dedent("""\
            void A::track (int key)
            {
            	while (isMouseButtonHeld () && GetKeyState (VK_SHIFT) < 0 && GetAsyncKeyState (key) < 0)
            		gController->processEvents ();
            }
            bool B::forward (const MSG& m)
            {
            	return handle (m.wParam & MK_LBUTTON);
            }
            uint32 B::release ()
            {
            	owner = nullptr;
            	return 0;
            }
            bool B::onMouseUp (const UPoint&)
            {
            	int32 running = 0;
            	return running == 0;
            }
            void B::run ()
            {
            	while (running && owner)
            	{
            		gController->processEvents ();
            		forward (current);
            	}
            }
            """)})
        self.assertEqual(status, 0, output)


class WindowsTemporaryFolder(unittest.TestCase):
    """scripts/test-windows, run as its account, stops before its display and
    says so when that account cannot write a temporary folder."""

    def test_an_unwritable_temporary_folder_is_named(self):
        root = os.geteuid() == 0
        if root and subprocess.run(["id", "-u", "trackloft-wine"], capture_output=True).returncode != 0:
            self.skipTest("no account trackloft-wine (scripts/install-deps windows)")
        scratch = tempfile.mkdtemp(prefix="tmpcheck-")
        try:
            os.chmod(scratch, 0o755)
            closed = os.path.join(scratch, "closed")
            os.mkdir(closed)
            os.chmod(closed, 0o555)
            build = os.path.join(scratch, "build")
            os.mkdir(build)
            command = [os.path.join(TREE, "scripts", "test-windows")]
            if root:
                command = [os.path.join(TREE, "tests", "windows", "asuser"), "--reach", TREE, "--own", build,
                           "--", *command]
            done = subprocess.run(command, capture_output=True, text=True, timeout=300,
                                  env=dict(os.environ, TMPDIR=closed, BUILD_DIR=build, TRACKLOFT_WINDOWS_BUILT="0 0"))
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertIn("cannot write the temporary folder %s (mode dr-xr-xr-x" % closed, done.stderr)
            self.assertFalse(os.path.exists(os.path.join(build, "test-results", "xvfb.log")), "no display started")
        finally:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
