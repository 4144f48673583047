// Host names and address texts: gethostname, gethostbyname, gethostbyaddr,
// getaddrinfo, inet_addr and inet_ntoa over the lookups of socket_hosts.cpp.
// This unit sees winsock2.h only.

#include "socket_posix.h"
#include "socket_win.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdio>
#include <cstring>

using namespace winposix::sockets;

namespace {

// The hostent of the calling thread, as Windows keeps one per thread.
struct HostStore
{
	std::string name;
	std::vector<ULONG> addresses;
	std::vector<char*> addressList;
	char* aliases[1] = {nullptr};
	hostent entry {};

	// Copies the result into this object and points the hostent at the copies, so the answer holds
	// until the next successful lookup on the same thread overwrites it.
	hostent* fill (const HostEntry& found)
	{
		name = found.name;
		addresses.assign (found.addresses.begin (), found.addresses.end ());
		addressList.clear ();
		// Pointers are taken only after assign has finished, because growing the vector would move
		// the addresses. The null that follows ends the list.
		for (ULONG& a : addresses)
			addressList.push_back (reinterpret_cast<char*> (&a));
		addressList.push_back (nullptr);
		entry.h_name = name.data ();
		entry.h_aliases = aliases;
		entry.h_addrtype = AF_INET;
		entry.h_length = 4;
		entry.h_addr_list = addressList.data ();
		return &entry;
	}
};

thread_local HostStore hostStore;

int lookupError (Lookup result)
{
	switch (result)
	{
	case Lookup::found: return 0;
	case Lookup::notFound: return WSAHOST_NOT_FOUND;
	case Lookup::noData: return WSANO_DATA;
	case Lookup::tryAgain: return WSATRY_AGAIN;
	case Lookup::failed: break;
	}
	return WSANO_RECOVERY;
}

// Common end of both hostent lookups. A failed one leaves the store alone, so an earlier answer
// stays readable.
hostent* answer (Lookup result, const HostEntry& found)
{
	if (result != Lookup::found)
	{
		WSASetLastError (lookupError (result));
		return nullptr;
	}
	return hostStore.fill (found);
}

} // namespace

int gethostname (char* name, int nameLength)
{
	if (!checkStarted ())
		return SOCKET_ERROR;
	std::string text;
	if (int result = hostName (text))
		return fail (result);
	// The sign is tested before the cast, which would turn a negative length into a huge one. The
	// terminator counts: "node7" needs 6 bytes, and with fewer nothing is written.
	if (!name || nameLength < 0 || text.size () + 1 > static_cast<size_t> (nameLength))
	{
		WSASetLastError (WSAEFAULT);
		return SOCKET_ERROR;
	}
	std::memcpy (name, text.c_str (), text.size () + 1);
	return 0;
}

hostent* gethostbyname (const char* name)
{
	if (!checkStarted ())
		return nullptr;
	HostEntry found;
	// Null is treated like an empty name, for which lookupName answers with this host.
	Lookup result = lookupName (name ? name : "", found);
	return answer (result, found);
}

hostent* gethostbyaddr (const char* address, int length, int type)
{
	if (!checkStarted ())
		return nullptr;
	if (type != AF_INET)
	{
		WSASetLastError (WSAEAFNOSUPPORT);
		return nullptr;
	}
	if (!address || length < 4)
	{
		WSASetLastError (WSAEFAULT);
		return nullptr;
	}
	uint32_t host;
	// The four bytes are already in network order, as lookupAddress expects; the copy avoids
	// reading an unaligned pointer.
	std::memcpy (&host, address, sizeof (host));
	HostEntry found;
	Lookup result = lookupAddress (host, found);
	return answer (result, found);
}

// ---- addrinfo ---------------------------------------------------------------------

namespace {

// One entry of a getaddrinfo list with its address; the canonical name is a
// separate allocation.
struct AddressNode
{
	addrinfo info;
	// ai_addr points here, so the address lives and dies with its entry and needs no release of
	// its own.
	sockaddr_in address;
};

// getaddrinfo returns its error code, and this puts the same code in the last-error slot.
int gaiFail (int code)
{
	WSASetLastError (code);
	return code;
}

// A port in decimal, as the only service form served.
bool parsePort (const char* service, USHORT& port)
{
	unsigned value = 0;
	if (!*service)
		return false;
	for (const char* c = service; *c; c++)
	{
		if (*c < '0' || *c > '9')
			return false;
		value = value * 10 + static_cast<unsigned> (*c - '0');
		// Checked after every digit, so value cannot overflow on long input: "65536" fails at its
		// last digit. Leading zeros are harmless, and "0080" gives 80.
		if (value > 65535)
			return false;
	}
	port = htons (static_cast<u_short> (value));
	return true;
}

} // namespace

int getaddrinfo (const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result)
{
	if (!checkStarted ())
		return WSANOTINITIALISED;
	if (!result)
		return gaiFail (WSAEINVAL);
	*result = nullptr;
	// The caller's pointer has been cleared by now, so the failures from here on leave it null.
	if (!node && !service)
		return gaiFail (EAI_NONAME);

	int flags = hints ? hints->ai_flags : 0;
	int family = hints ? hints->ai_family : AF_UNSPEC;
	int type = hints ? hints->ai_socktype : 0;
	int protocol = hints ? hints->ai_protocol : 0;
	if (flags & ~(AI_PASSIVE | AI_CANONNAME | AI_NUMERICHOST))
		return gaiFail (EAI_BADFLAGS);
	if (family != AF_UNSPEC && family != AF_INET)
		return gaiFail (EAI_FAMILY);
	// A type of 0 is allowed and copied into the entries as it is; there is one entry per address,
	// not one per socket type.
	if (type != 0 && type != SOCK_STREAM && type != SOCK_DGRAM)
		return gaiFail (EAI_SOCKTYPE);

	USHORT port = 0;
	if (service && !parsePort (service, port))
		return gaiFail (EAI_SERVICE);

	HostEntry found;
	if (!node)
	{
		found.addresses.push_back ((flags & AI_PASSIVE) ? htonl (INADDR_ANY) : htonl (INADDR_LOOPBACK));
	}
	else if (flags & AI_NUMERICHOST)
	{
		uint32_t host;
		if (!parseAddress (node, host))
			return gaiFail (EAI_NONAME);
		found.name = node;
		found.addresses.push_back (host);
	}
	else if (int code = lookupError (lookupName (node, found)))
		return gaiFail (code == WSANO_DATA ? EAI_NODATA : code);

	addrinfo* first = nullptr;
	// Points at the link to fill next, first the head and then each ai_next, so entries are
	// appended in order without a special case for the first.
	addrinfo** next = &first;
	for (uint32_t host : found.addresses)
	{
		// The braces zero the node, so ai_next and ai_canonname are null unless set later;
		// freeaddrinfo relies on both.
		auto* node = new AddressNode {};
		node->address.sin_family = AF_INET;
		node->address.sin_port = port;
		node->address.sin_addr.s_addr = host;
		node->info.ai_family = AF_INET;
		node->info.ai_socktype = type;
		node->info.ai_protocol = protocol;
		node->info.ai_addrlen = sizeof (sockaddr_in);
		node->info.ai_addr = reinterpret_cast<sockaddr*> (&node->address);
		// Only the first entry carries the canonical name.
		if (!first && (flags & AI_CANONNAME))
		{
			node->info.ai_canonname = new char[found.name.size () + 1];
			std::memcpy (node->info.ai_canonname, found.name.c_str (), found.name.size () + 1);
		}
		*next = &node->info;
		next = &node->info.ai_next;
	}
	*result = first;
	return 0;
}

void freeaddrinfo (PADDRINFOA list)
{
	while (list)
	{
		// Read before the node is deleted. The list must come from getaddrinfo above, since the
		// release matches its two new expressions; a null list does nothing.
		addrinfo* next = list->ai_next;
		delete[] list->ai_canonname;
		// info is the first member, so the entry is its node.
		delete reinterpret_cast<AddressNode*> (list);
		list = next;
	}
}

// ---- Address texts ------------------------------------------------------------------

ULONG inet_addr (const char* text)
{
	uint32_t host;
	if (!text || !parseAddress (text, host))
		return INADDR_NONE;
	return host;
}

char* inet_ntoa (in_addr address)
{
	thread_local char text[16];
	std::snprintf (text, sizeof (text), "%u.%u.%u.%u", address.S_un.S_un_b.s_b1, address.S_un.S_un_b.s_b2,
	               address.S_un.S_un_b.s_b3, address.S_un.S_un_b.s_b4);
	return text;
}
