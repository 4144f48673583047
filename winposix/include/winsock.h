#pragma once
// The older Windows Sockets header: the same declarations as winsock2.h.

#include <winsock2.h>
