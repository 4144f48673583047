#pragma once
// Working copies that may hold a secret (a login redirect's token, on the
// command line or handed over to the running instance) are wiped before
// their memory goes back to the heap.

#include <cstddef>

namespace winposix {

// Zeros the whole block of a std::string or std::u16string (its capacity,
// not only its text) and leaves it empty.
template <typename Text>
void wipeWorkingCopy (Text& text)
{
	text.resize (text.capacity ());
	volatile auto* units = text.data ();
	for (size_t i = 0; i < text.size (); i++)
		units[i] = 0;
	text.clear ();
}

} // namespace winposix
