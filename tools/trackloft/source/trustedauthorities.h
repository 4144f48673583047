#pragma once
// The certificate authorities that the program's transfers trust: the
// cacert.pem beside the program, read by the program itself (through the
// native file system, so a program folder of any name works) and handed to
// libcurl as a whole, with none of libcurl's own default places; on Windows
// also the system's certificate store.

#include <curl/curl.h>

// CURLE_OK, or the first option libcurl refused. A bundle that is missing,
// empty or cannot be read answers CURLE_SSL_CACERT_BADFILE and leaves the
// handle trusting no authority at all.
CURLcode setTrustedAuthorities (CURL* handle);
