#pragma once
// FUID: the framework's 128-bit identifier for interfaces and classes.
// A plain value, copied by value; the bytes follow the memory layout of a
// Windows GUID (Data1, Data2, Data3 little-endian, then eight single bytes).

#include "base/ftypes.h"

class FUID
{
public:
	constexpr FUID () : data {} {}
	explicit FUID (const uint8* bytes);  // null gives the empty ID
	// Constant-initialised, so interface IDs are valid before any static
	// initialiser of another file asks for them.
	constexpr FUID (uint32 word1, uint32 word2, uint32 word3, uint32 word4)
	: data {uint8 (word1), uint8 (word1 >> 8), uint8 (word1 >> 16), uint8 (word1 >> 24),
	        uint8 (word2 >> 16), uint8 (word2 >> 24), uint8 (word2), uint8 (word2 >> 8),
	        uint8 (word3 >> 24), uint8 (word3 >> 16), uint8 (word3 >> 8), uint8 (word3),
	        uint8 (word4 >> 24), uint8 (word4 >> 16), uint8 (word4 >> 8), uint8 (word4)}
	{}
	FUID (const FUID& other);
	constexpr virtual ~FUID () {}

	FUID& operator= (const FUID& other);
	FUID& operator= (const uint8* bytes);  // bytes must not be null

	bool operator== (const FUID& other) const;
	bool operator== (const uint8* bytes) const;
	bool operator!= (const FUID& other) const { return !(*this == other); }

	// True when any byte is not zero.
	bool isValid () const;

	// A fresh GUID from the operating system; false leaves the ID unchanged.
	bool generate ();

	void copyTo (uint8 bytes[16]) const;
	void fromWords (uint32 word1, uint32 word2, uint32 word3, uint32 word4);
	void toWords (uint32& word1, uint32& word2, uint32& word3, uint32& word4) const;

	// 32 upper-case hex digits and a terminator (buffer of at least 33 bytes).
	void toString (char8* buffer) const;
	// False and unchanged unless the text is exactly 32 characters long.
	bool fromString (const char8* text);

	// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (buffer of at least 39 bytes).
	void toBracedString (char8* buffer) const;
	// False and unchanged unless the text is exactly 38 characters long.
	bool fromBracedString (const char8* text);

	// Declaration text of the four words; with a null buffer the text goes to the
	// debugger output.
	void printAsDeclaration (char8* buffer, int32 style) const;

	const uint8* bytes () const { return data; }
	// Lets an ID stand wherever the 16 raw bytes are asked for (interface queries).
	operator const uint8* () const { return data; }

private:
	uint8 data[16];
};
