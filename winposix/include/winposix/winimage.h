#pragma once
// The headers of a program image as Windows lays them out: the file header
// with its machine and link time stamp, and the section table.
//
// The stand-in's images are ELF files. It shows each one in this form (see
// ImageNtHeader and ImageLoad in dbghelp.h and imagehlp.h): the loadable
// segments are the sections, in their order, named ".text" (executable),
// ".rdata" (read-only) or ".data" (writable); addresses are relative to the
// image's load base. ELF has no link time: the time stamp is the file's
// modification time, which the linker set when it wrote the file.

#include "winposix/wintypes.h"

#define IMAGE_FILE_MACHINE_I386 0x014c
#define IMAGE_FILE_MACHINE_AMD64 0x8664

#define IMAGE_NT_SIGNATURE 0x00004550  // "PE\0\0"
#define IMAGE_NT_OPTIONAL_HDR64_MAGIC 0x20b

#define IMAGE_FILE_EXECUTABLE_IMAGE 0x0002
#define IMAGE_FILE_LARGE_ADDRESS_AWARE 0x0020
#define IMAGE_FILE_DLL 0x2000

#define IMAGE_SIZEOF_SHORT_NAME 8

#define IMAGE_SCN_CNT_CODE 0x00000020UL
#define IMAGE_SCN_CNT_INITIALIZED_DATA 0x00000040UL
#define IMAGE_SCN_MEM_EXECUTE 0x20000000UL
#define IMAGE_SCN_MEM_READ 0x40000000UL
#define IMAGE_SCN_MEM_WRITE 0x80000000UL

typedef struct _IMAGE_FILE_HEADER
{
	WORD Machine;
	WORD NumberOfSections;
	DWORD TimeDateStamp;  // seconds since 1970 (UTC)
	DWORD PointerToSymbolTable;
	DWORD NumberOfSymbols;
	WORD SizeOfOptionalHeader;  // the section table follows the optional header
	WORD Characteristics;
} IMAGE_FILE_HEADER, *PIMAGE_FILE_HEADER;

// The part of the optional header the stand-in fills.
typedef struct _IMAGE_OPTIONAL_HEADER64
{
	WORD Magic;
	BYTE MajorLinkerVersion;
	BYTE MinorLinkerVersion;
	DWORD SizeOfCode;
	DWORD SizeOfInitializedData;
	DWORD SizeOfUninitializedData;
	DWORD AddressOfEntryPoint;
	DWORD BaseOfCode;
	ULONGLONG ImageBase;
	DWORD SectionAlignment;
	DWORD FileAlignment;
	DWORD SizeOfImage;
	DWORD SizeOfHeaders;
} IMAGE_OPTIONAL_HEADER64, *PIMAGE_OPTIONAL_HEADER64;

typedef struct _IMAGE_NT_HEADERS64
{
	DWORD Signature;
	IMAGE_FILE_HEADER FileHeader;
	IMAGE_OPTIONAL_HEADER64 OptionalHeader;
} IMAGE_NT_HEADERS64, *PIMAGE_NT_HEADERS64;

typedef IMAGE_NT_HEADERS64 IMAGE_NT_HEADERS;
typedef PIMAGE_NT_HEADERS64 PIMAGE_NT_HEADERS;

typedef struct _IMAGE_SECTION_HEADER
{
	BYTE Name[IMAGE_SIZEOF_SHORT_NAME];  // not terminated when all 8 are used
	union
	{
		DWORD PhysicalAddress;
		DWORD VirtualSize;
	} Misc;
	DWORD VirtualAddress;  // relative to the image's base
	DWORD SizeOfRawData;   // the bytes the file holds
	DWORD PointerToRawData;
	DWORD PointerToRelocations;
	DWORD PointerToLinenumbers;
	WORD NumberOfRelocations;
	WORD NumberOfLinenumbers;
	DWORD Characteristics;
} IMAGE_SECTION_HEADER, *PIMAGE_SECTION_HEADER;

#define IMAGE_FIRST_SECTION(ntHeader)                                                     \
	((PIMAGE_SECTION_HEADER) ((ULONG_PTR) (ntHeader) + offsetof (IMAGE_NT_HEADERS, OptionalHeader) + \
	                          ((ntHeader))->FileHeader.SizeOfOptionalHeader))
