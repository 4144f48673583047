#pragma once
// Windows Sockets 2 name resolution (getaddrinfo).

#include <winsock2.h>

#include "winposix/winsock_tcpip.h"
