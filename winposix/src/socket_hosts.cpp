// Host names and addresses behind gethostname, gethostbyname, gethostbyaddr
// and getaddrinfo, with the test controls that give this host another name
// and more names on the loopback network. This unit must not see winsock2.h
// (see socket_posix.h).

#include "socket_posix.h"
#include "winposix/testing.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace winposix::sockets {

namespace {

// Resolves names to IPv4 addresses and back, asking the data held here before the system resolver.
// The test controls at the end fill this one shared object, and its lock is held for each access
// but released before a system lookup, which may block. Lookups fill a HostEntry and answer with a
// Lookup value, to which fromResolver maps the system's error codes. Addresses are in network byte
// order throughout.
struct TestHosts
{
	std::mutex lock;
	std::optional<std::string> hostName;
	std::vector<std::pair<std::string, std::vector<uint32_t>>> names;  // in the order given
	std::vector<uint32_t> withoutReverse;  // addresses whose reverse lookup finds nothing
};

TestHosts& testHosts ()
{
	// Never deleted, so lookups still work while static objects are being destroyed at exit.
	static auto* hosts = new TestHosts;
	return *hosts;
}

bool sameName (const std::string& a, const std::string& b)
{
	// Folds only A to Z, so the result does not depend on the locale. Passing both ends makes
	// names of different length unequal.
	return std::equal (a.begin (), a.end (), b.begin (), b.end (), [] (char x, char y) {
		auto lower = [] (char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char> (c - 'A' + 'a') : c; };
		return lower (x) == lower (y);
	});
}

// Names under "invalid" never resolve (RFC 6761), so they are answered here
// rather than sent to a name server.
bool reservedInvalid (std::string name)
{
	// A fully qualified name may end in a dot: "db.invalid." matches like "db.invalid", whereas
	// "myinvalid" does not, as the suffix includes its dot.
	if (!name.empty () && name.back () == '.')
		name.pop_back ();
	const std::string suffix = ".invalid";
	if (sameName (name, "invalid"))
		return true;
	return name.size () > suffix.size () && sameName (name.substr (name.size () - suffix.size ()), suffix);
}

Lookup fromResolver (int error)
{
	switch (error)
	{
	case EAI_NONAME: return Lookup::notFound;
#ifdef EAI_NODATA
	case EAI_NODATA: return Lookup::noData;
#endif
#ifdef EAI_ADDRFAMILY
	case EAI_ADDRFAMILY: return Lookup::noData;
#endif
	case EAI_AGAIN: return Lookup::tryAgain;
	default: return Lookup::failed;
	}
}

} // namespace

bool parseAddress (const char* text, uint32_t& host)
{
	// inet_aton also takes short forms: "127.1" gives 127.0.0.1. On failure host is left unset, so
	// callers must test the result before using it.
	in_addr a {};
	if (!text || inet_aton (text, &a) == 0)
		return false;
	host = a.s_addr;
	return true;
}

int hostName (std::string& name)
{
	{
		TestHosts& t = testHosts ();
		std::lock_guard<std::mutex> guard (t.lock);
		if (t.hostName)
		{
			name = *t.hostName;
			return 0;
		}
	}
	// One byte is held back, so the text stays terminated even if the system fills the rest.
	char buffer[256] = {};
	if (::gethostname (buffer, sizeof (buffer) - 1) < 0)
		return -errno;
	name = buffer;
	return 0;
}

Lookup lookupName (std::string name, HostEntry& entry)
{
	// An empty name asks for this host. hostName takes and releases the lock itself, so it must
	// run before the lock is taken below; the mutex is not recursive.
	if (name.empty ())
		if (hostName (name) < 0)
			return Lookup::failed;
	entry = {};
	// The address parser stops at white space; a name with a tail is no address.
	uint32_t host;
	if (name.find_first_of (" \t\n\r\f\v") == std::string::npos && parseAddress (name.c_str (), host))
	{
		entry.name = name;
		entry.addresses.push_back (host);
		return Lookup::found;
	}
	{
		TestHosts& t = testHosts ();
		std::lock_guard<std::mutex> guard (t.lock);
		// Test names come before the check for "invalid" and the resolver, so a test can register
		// any name, even a reserved one.
		for (const auto& [known, addresses] : t.names)
			if (sameName (known, name))
			{
				entry.name = known;
				entry.addresses = addresses;
				return Lookup::found;
			}
		if (t.hostName && sameName (*t.hostName, name))
		{
			entry.name = *t.hostName;
			entry.addresses.push_back (htonl (INADDR_LOOPBACK));
			return Lookup::found;
		}
	}
	if (reservedInvalid (name))
		return Lookup::notFound;

	addrinfo hints {};
	hints.ai_family = AF_INET;
	hints.ai_socktype = SOCK_STREAM;  // one entry per address
	hints.ai_flags = AI_CANONNAME;
	addrinfo* list = nullptr;
	if (int error = ::getaddrinfo (name.c_str (), nullptr, &hints, &list))
		return fromResolver (error);
	entry.name = list->ai_canonname ? list->ai_canonname : name;
	for (addrinfo* a = list; a; a = a->ai_next)
		if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof (sockaddr_in))
		{
			uint32_t address = reinterpret_cast<sockaddr_in*> (a->ai_addr)->sin_addr.s_addr;
			// Repeated addresses are dropped, and the resolver's order is kept.
			if (std::find (entry.addresses.begin (), entry.addresses.end (), address) == entry.addresses.end ())
				entry.addresses.push_back (address);
		}
	::freeaddrinfo (list);
	return entry.addresses.empty () ? Lookup::noData : Lookup::found;
}

Lookup lookupAddress (uint32_t host, HostEntry& entry)
{
	entry = {};
	entry.addresses.push_back (host);
	{
		TestHosts& t = testHosts ();
		std::lock_guard<std::mutex> guard (t.lock);
		// Must come before the search of the names: a forward-only address is in both lists, and
		// the search would find its name.
		if (std::find (t.withoutReverse.begin (), t.withoutReverse.end (), host) != t.withoutReverse.end ())
			return Lookup::notFound;
		for (const auto& [known, addresses] : t.names)
			if (std::find (addresses.begin (), addresses.end (), host) != addresses.end ())
			{
				entry.name = known;
				return Lookup::found;
			}
	}
	// "This network" (0.0.0.0/8, the address of a socket bound to INADDR_ANY)
	// names no host; its reverse zone is served locally (RFC 6303), so no name
	// server is asked.
	if ((ntohl (host) >> 24) == 0)
		return Lookup::notFound;
	sockaddr_in a {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = host;
	char name[NI_MAXHOST] = {};
	// With NI_NAMEREQD an address without a name is an error; otherwise its numeric text would
	// pass for a host name.
	if (int error = ::getnameinfo (reinterpret_cast<sockaddr*> (&a), sizeof (a), name, sizeof (name), nullptr, 0,
	                               NI_NAMEREQD))
		return fromResolver (error);
	entry.name = name;
	return Lookup::found;
}

} // namespace winposix::sockets

namespace winposix::testing {

using namespace winposix::sockets;

void setHostName (const char* name)
{
	TestHosts& t = testHosts ();
	std::lock_guard<std::mutex> guard (t.lock);
	if (name)
		t.hostName = name;
	else
		t.hostName.reset ();
}

bool addHostAddress (const char* name, const char* loopbackAddress)
{
	uint32_t host;
	if (!name || !*name || !parseAddress (loopbackAddress, host) || (ntohl (host) >> 24) != 127)
		return false;
	TestHosts& t = testHosts ();
	std::lock_guard<std::mutex> guard (t.lock);
	for (auto& [known, addresses] : t.names)
		if (sameName (known, name))
		{
			// Adding the same pair again changes nothing and still succeeds.
			if (std::find (addresses.begin (), addresses.end (), host) == addresses.end ())
				addresses.push_back (host);
			return true;
		}
	t.names.push_back ({name, {host}});
	return true;
}

bool addForwardOnlyHostAddress (const char* name, const char* loopbackAddress)
{
	uint32_t host;
	if (!name || !*name || !parseAddress (loopbackAddress, host) || (ntohl (host) >> 24) != 127)
		return false;
	TestHosts& t = testHosts ();
	std::lock_guard<std::mutex> guard (t.lock);
	// The mark belongs to the address, not the name: any other name that shares the address loses
	// its reverse lookup too.
	t.withoutReverse.push_back (host);
	for (auto& [known, addresses] : t.names)
		if (sameName (known, name))
		{
			if (std::find (addresses.begin (), addresses.end (), host) == addresses.end ())
				addresses.push_back (host);
			return true;
		}
	t.names.push_back ({name, {host}});
	return true;
}

void clearHostAddresses ()
{
	TestHosts& t = testHosts ();
	std::lock_guard<std::mutex> guard (t.lock);
	// The host name set by setHostName stays; it is reset only by passing null there.
	t.names.clear ();
	t.withoutReverse.clear ();
}

} // namespace winposix::testing
