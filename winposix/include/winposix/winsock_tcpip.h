#pragma once
// Name resolution with addrinfo lists (IPv4 only).

#include "winposix/winsock.h"

typedef struct addrinfo
{
	int ai_flags;
	int ai_family;
	int ai_socktype;
	int ai_protocol;
	size_t ai_addrlen;
	char* ai_canonname;
	struct sockaddr* ai_addr;
	struct addrinfo* ai_next;
} ADDRINFOA, *PADDRINFOA;

#define AI_PASSIVE 0x01
#define AI_CANONNAME 0x02
#define AI_NUMERICHOST 0x04

#define EAI_AGAIN WSATRY_AGAIN
#define EAI_BADFLAGS WSAEINVAL
#define EAI_FAIL WSANO_RECOVERY
#define EAI_FAMILY WSAEAFNOSUPPORT
#define EAI_MEMORY 8
#define EAI_NONAME WSAHOST_NOT_FOUND
#define EAI_NODATA EAI_NONAME
#define EAI_SERVICE WSATYPE_NOT_FOUND
#define EAI_SOCKTYPE WSAESOCKTNOSUPPORT

// Answers 0 and a list for freeaddrinfo, or one of the EAI codes (also set as
// the last error). Families AF_UNSPEC and AF_INET give IPv4 addresses, one
// entry for each, with the socket type and protocol of the hints. The service
// is a port number in decimal. A null node is INADDR_ANY with AI_PASSIVE and
// the loopback address without. Names resolve as for gethostbyname.
WINPOSIX_API int getaddrinfo (const char* node, const char* service, const ADDRINFOA* hints, PADDRINFOA* result);
WINPOSIX_API void freeaddrinfo (PADDRINFOA list);
