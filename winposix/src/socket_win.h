#pragma once
// Shared by the Win32 halves of the stand-in's sockets (socket.cpp,
// socket_names.cpp), which see winsock2.h and not the C library's sockets.

namespace winposix::sockets {

// Whether a WSAStartup is in force; when not, sets WSANOTINITIALISED.
bool checkStarted ();
// The WSA code for an errno value.
int wsaError (int posixError);
// Sets the WSA code for -negativeErrno as the last error; answers SOCKET_ERROR.
int fail (long negativeErrno);

} // namespace winposix::sockets
