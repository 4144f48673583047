// A small shared library that the dynamic-library tests load through the
// stand-in's LoadLibrary.

extern "C" __attribute__ ((visibility ("default"))) int testLibraryAnswer ()
{
	return 42;
}
