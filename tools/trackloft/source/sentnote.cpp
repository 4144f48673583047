/*
 * Passes the sent notes on to the outbox, looks at file attributes and makes SHA-256 digests with
 * OpenSSL. A digest's state lives from the constructor until finish, and a failure on the way
 * leaves it null, which finish reports as false.
 */
#include "sentnote.h"

#include "base/fwidechar.h"
#include "storage/fnpath.h"
#include "storage/fsafesave.h"

#include <openssl/evp.h>

#include <windows.h>

namespace SentNote {

bool find (const ConstString& digest, std::vector<Track>& tracks)
{
	return Outbox::findSent (digest, tracks);
}

int32 add (const ConstString& digest, const ConstString& requestFile, const Track& track)
{
	return Outbox::addSent (digest, requestFile, track);
}

void markGone (const ConstString& digest)
{
	Outbox::markGone (digest);
}

bool lookAtFile (const FNPath& file, int64& size, int64& modified)
{
	char16 text[FNPath::kMaxPath] = {};
	file.getNativePath (text);
	if (!text[0])
		return false;
	// Opened for its attributes only: opening a FIFO for reading waits for a writer.
	HANDLE handle = openFileForReading (text, ReadAccess::attributes);
	if (handle == INVALID_HANDLE_VALUE)
		return false;
	LARGE_INTEGER length {};
	FILETIME lastWrite {};
	// Size and time come from one handle, so both describe the same file even if its name is given
	// to another meanwhile.
	bool known = GetFileType (handle) == FILE_TYPE_DISK && GetFileSizeEx (handle, &length) &&
	             GetFileTime (handle, nullptr, nullptr, &lastWrite);
	CloseHandle (handle);
	if (!known)
		return false;
	size = static_cast<int64> (length.QuadPart);
	// The two 32-bit halves make one tick count: high 1 and low 5 give 4294967297 + 4 =
	// 4294967301.
	modified = static_cast<int64> ((static_cast<uint64> (lastWrite.dwHighDateTime) << 32) | lastWrite.dwLowDateTime);
	return true;
}

namespace {

HANDLE warmUp = nullptr;  // the main thread's

DWORD WINAPI warmDigests (LPVOID)
{
	EVP_MD_CTX* state = EVP_MD_CTX_new ();
	// The result is ignored, since this digest is thrown away; a real one checks its own start.
	if (state)
		EVP_DigestInit_ex (state, EVP_sha256 (), nullptr);
	EVP_MD_CTX_free (state);
	return 0;
}

} // namespace

void beginDigestWarmUp ()
{
	if (!warmUp)
		warmUp = CreateThread (nullptr, 0, &warmDigests, nullptr, 0, nullptr);
}

void endDigestWarmUp ()
{
	if (!warmUp)
		return;
	// The thread must have ended before the caller goes on to shut down; the null handle then
	// makes a second call harmless.
	WaitForSingleObject (warmUp, INFINITE);
	CloseHandle (warmUp);
	warmUp = nullptr;
}

Digest::Digest ()
{
	EVP_MD_CTX* state = EVP_MD_CTX_new ();
	if (state && EVP_DigestInit_ex (state, EVP_sha256 (), nullptr) != 1)
	{
		EVP_MD_CTX_free (state);
		state = nullptr;
	}
	context = state;
}

Digest::~Digest ()
{
	EVP_MD_CTX_free (static_cast<EVP_MD_CTX*> (context));
}

void Digest::add (const void* bytes, int64 size)
{
	auto* state = static_cast<EVP_MD_CTX*> (context);
	// An empty block changes nothing, but a null pointer with a positive size ends the digest for
	// good.
	if (!state || size <= 0)
		return;
	if (!bytes || EVP_DigestUpdate (state, bytes, static_cast<size_t> (size)) != 1)
	{
		EVP_MD_CTX_free (state);
		context = nullptr;
	}
}

bool Digest::finish (String& hex)
{
	hex.assign (u"");
	auto* state = static_cast<EVP_MD_CTX*> (context);
	unsigned char value[EVP_MAX_MD_SIZE] = {};
	unsigned int length = 0;
	// Exactly 32 bytes are required because the text below has room for 64 digits and its closing
	// zero.
	bool made = state && EVP_DigestFinal_ex (state, value, &length) == 1 && length == 32;
	EVP_MD_CTX_free (state);
	context = nullptr;
	if (!made)
		return false;
	static const char16 digits[] = u"0123456789abcdef";
	char16 text[65] = {};
	for (unsigned int i = 0; i < length; i++)
	{
		// The high four bits come first: the byte 175 is 10 and 15, written "af".
		text[2 * i] = digits[value[i] >> 4];
		text[2 * i + 1] = digits[value[i] & 15];
	}
	hex.assign (text);
	return true;
}

} // namespace SentNote
