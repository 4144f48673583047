#pragma once
// Image help: everything of dbghelp.h, and reading an image file's headers.

#include "dbghelp.h"

// An image file's headers, read from the file (not loaded to run).
typedef struct _LOADED_IMAGE
{
	PSTR ModuleName;       // the path as given
	HANDLE hFile;          // null: the file is closed once read
	PUCHAR MappedAddress;  // null: the file is not mapped
	PIMAGE_NT_HEADERS FileHeader;
	PIMAGE_SECTION_HEADER LastRvaSection;
	ULONG NumberOfSections;
	PIMAGE_SECTION_HEADER Sections;
	ULONG Characteristics;
	BOOLEAN fSystemImage;
	BOOLEAN fDOSImage;
	BOOLEAN fReadOnly;
	UCHAR Version;
	ULONG SizeOfImage;
} LOADED_IMAGE, *PLOADED_IMAGE;

// Reads the headers of the image file named by name (a full path, ANSI code
// page); dllPath is not searched. Null, with the last error set, when the
// file is missing or is not an image the stand-in reads (64-bit ELF).
WINPOSIX_API PLOADED_IMAGE WINAPI ImageLoad (PCSTR name, PCSTR dllPath);
// Frees what ImageLoad answered.
WINPOSIX_API BOOL WINAPI ImageUnload (PLOADED_IMAGE image);
