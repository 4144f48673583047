#!/usr/bin/env python3
"""The tree checks of scripts/test, run on a scratch copy of the sources with
calls planted in it: each planted way of writing a file outside the writer
module fails scripts/check-writers, and each way a pumping loop reads the
window's button state fails scripts/check-loops.

  python3 tests/scripts/checks_test.py [-k name]
"""

import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import unittest

TREE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SOURCE_SUFFIXES = (".c", ".cpp", ".h", ".inc")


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


class CheckWriters(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = Scratch()

    @classmethod
    def tearDownClass(cls):
        cls.scratch.remove()

    def setUp(self):
        self.planted = []

    def tearDown(self):
        for path in self.planted:
            os.remove(os.path.join(self.scratch.folder, path))

    def plant(self, path, text):
        self.scratch.plant(path, text)
        self.planted.append(path)

    def test_the_tree_as_it_is_passes(self):
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 0, output)

    def test_each_way_of_writing_outside_the_module_fails(self):
        cases = [
            ("frame/source/gui/planted.cpp", "createFreshFile",
             "FStream* f (FNPath* p) { return createFreshFile (p, kOpenWrite, nullptr); }"),
            ("frame/source/storage/planted.cpp", "openStream",
             "FStream* f (FPath* p) { return nativeFileSystem->openStream (p, kOpenRead | kOpenWrite, nullptr); }"),
            ("tools/trackloft/source/planted.cpp", "std::filesystem::copy_file",
             "void f () { std::filesystem::copy_file (\"a\", \"b\"); }"),
            ("tools/trackloft/source/planted.cpp", "std::filesystem::copy_file",
             "void f () { std::filesystem::resize_file (\"a\", 0); }"),
            ("winposix/src/planted.cpp", "fopen",
             "void f () { FILE* file = fopen (\"/tmp/x\", \"w\"); fclose (file); }"),
            ("frame/source/base/planted.inc", "SetFileInformationByHandle",
             "void f (HANDLE h, FILE_END_OF_FILE_INFO* i) { SetFileInformationByHandle (h, FileEndOfFileInfo, i, 8); }"),
            ("frame/source/base/planted.cpp", "MoveFileExW",
             "void f () { MoveFileExW (L\"a\", L\"b\", MOVEFILE_REPLACE_EXISTING); }"),
            ("frame/source/base/planted.cpp", "MoveFileExW",
             "void f (DWORD flags) { MoveFileExW (L\"a\", L\"b\", flags); }"),
            ("newfolder/planted.cpp", "CreateFileW",
             "HANDLE f () { return CreateFileW (L\"a\", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr); }"),
        ]
        for path, call, text in cases:
            with self.subTest(path=path, call=call, text=text):
                self.scratch.plant(path, text)
                status, output = self.scratch.run("check-writers")
                os.remove(os.path.join(self.scratch.folder, path))
                self.assertEqual(status, 1, output)
                self.assertIn(f"{path}:1: {call} makes or empties a file", output)

    def test_reads_declarations_and_moves_without_replacing_pass(self):
        self.plant("frame/source/base/planted.h", """\
            FStream* createFreshFile (FNPath* path, int32 mode, int32* systemError);
            FStream* openStream (FPath* path, int32 mode, int32* systemError) override;
            """)
        self.plant("frame/source/base/planted.cpp", """\
            FStream* A::openStream (FPath* path, int32 mode, int32* systemError) { return nullptr; }
            void f (FPath* p)
            {
            	closeStream (nativeFileSystem->openStream (p, kOpenRead | kOpenShareRead, nullptr));
            	MoveFileExW (L"a", L"b", MOVEFILE_WRITE_THROUGH);
            	FMemoryStream* s = resource->openStream ();
            }
            """)
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 0, output)

    def test_a_listed_call_passes_and_a_list_line_must_hold(self):
        self.plant("frame/source/gui/planted.cpp", "void f () { fopen (\"x\", \"a\"); }")
        exceptions = os.path.join(self.scratch.folder, "scripts", "writer-exceptions.txt")
        with open(exceptions, encoding="utf-8") as f:
            kept = f.read()
        try:
            self.scratch.append_exception("frame/source/gui/planted.cpp fopen a planted log")
            self.assertEqual(self.scratch.run("check-writers")[0], 0)
            self.scratch.append_exception("frame/source/gui/planted.cpp all every call")
            status, output = self.scratch.run("check-writers")
            self.assertEqual(status, 1)
            self.assertIn("\"all\" is for a file of the stand-in", output)
        finally:
            with open(exceptions, "w", encoding="utf-8") as f:
                f.write(kept)
        status, output = self.scratch.run("check-writers")
        self.assertEqual(status, 1)
        os.remove(os.path.join(self.scratch.folder, "frame/source/gui/planted.cpp"))
        self.planted.clear()
        self.scratch.append_exception("frame/source/gui/planted.cpp fopen a planted log")
        try:
            status, output = self.scratch.run("check-writers")
            self.assertEqual(status, 1)
            self.assertIn("no such call is there any more", output)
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
            void B::run ()
            {
            	while (running)
            	{
            		gController->processEvents ();
            		forward (current);
            	}
            }
            """)})
        self.assertEqual(status, 0, output)


if __name__ == "__main__":
    unittest.main()
